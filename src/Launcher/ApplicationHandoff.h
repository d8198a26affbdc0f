#pragma once

#include "Platform/InstallSwap.h"

#include <QString>

#include <string>

// Everything but agent commands runs in the application program, kept apart
// so that an agent command loads none of its libraries: for <prefix>/bin/vistel
// it is <prefix>/libexec/vistel/vistel-app, in an install as in the build folder.
namespace ApplicationHandoff {

// The application beside the launcher at launcherPath (a resolved path).
std::string applicationPath(const std::string& launcherPath);

struct UpdateRecovery {
    // The install's prefix; empty when the launcher lies outside an install.
    QString prefix;
    InstallSwap::Recovery outcome = InstallSwap::Recovery::whole;
};

// Finishes or undoes a self-update of this install that was cut short, so
// that what starts next is wholly the old or wholly the new version; says
// when it could do neither.
UpdateRecovery finishInterruptedUpdate();

// Replaces this process by the application, with the same arguments and
// environment. Returns only when that fails, after saying why on standard
// error; the result is the exit code.
int replaceProcess(char** argv);

} // namespace ApplicationHandoff
