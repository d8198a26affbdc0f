#pragma once

#include "App/PlatformServices.h"

#include <memory>

class ScreenCaptureBackend;

// The one place that decides which platform implementations run: the Linux
// ones, or every fake when VISTEL_PLATFORM=fake (whole-program tests).
namespace PlatformFactory {

enum class Implementations { system, fake };

Implementations fromEnvironment();

// The capture backend alone, for the agent: it needs no other service and
// runs before any user interface exists.
std::shared_ptr<ScreenCaptureBackend> makeCaptureBackend(Implementations implementations);

// Every service, each made once; needs the application object (the
// pasteboard is its clipboard).
PlatformServices make(Implementations implementations);

} // namespace PlatformFactory
