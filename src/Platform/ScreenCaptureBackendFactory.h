#pragma once

#include <memory>

class ScreenCaptureBackend;

// The one place that decides which capture backend runs: the X server of
// $DISPLAY, or the fake when VISTEL_CAPTURE_BACKEND=fake. Without an X server
// it returns a backend whose every call fails through the normal error path.
// Defined by the X11 platform library, which the executables link.
namespace ScreenCaptureBackendFactory {
std::shared_ptr<ScreenCaptureBackend> make();
} // namespace ScreenCaptureBackendFactory
