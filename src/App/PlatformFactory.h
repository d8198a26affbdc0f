#pragma once

#include "App/PlatformServices.h"
#include "Launcher/PlatformChoice.h"

// Makes the platform services of the implementations chosen at start.
namespace PlatformFactory {

// Every service, each made once; needs the application object (the
// pasteboard is its clipboard).
PlatformServices make(PlatformChoice::Implementations implementations);

} // namespace PlatformFactory
