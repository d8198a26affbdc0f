#pragma once

#include "Update/UpdateChecker.h"

// The running program's update checker settings: the release feed of the
// build, the install this executable belongs to, the private work folder,
// the browser and the normal quit.
namespace ProgramUpdateConfiguration {

UpdateChecker::Configuration make(const QString& currentVersion);

} // namespace ProgramUpdateConfiguration
