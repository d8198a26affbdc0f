#pragma once

#include "Platform/ScreenCaptureBackendFactory.h"

#include <memory>

class ScreenCaptureBackend;

// Which platform implementations run: the Linux ones, or every fake when
// VISTEL_PLATFORM=fake (whole-program tests). Decided here for the agent and
// for the application alike.
namespace PlatformChoice {

enum class Implementations { system, fake };

Implementations fromEnvironment();

// The capture backend alone: the agent needs no other service and runs
// before any user interface exists.
std::shared_ptr<ScreenCaptureBackend> makeCaptureBackend(
    Implementations implementations, ScreenCaptureBackendFactory::Grabs grabs);

} // namespace PlatformChoice
