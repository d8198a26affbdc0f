#pragma once

#include <memory>

class ScreenCaptureBackend;

// The capture backend of the X server of $DISPLAY; without an X server, a
// backend whose every call fails through the normal error path. Defined by
// the X11 platform library, which the executables link; the program's
// platform factory (src/App) decides when it runs.
namespace ScreenCaptureBackendFactory {
std::shared_ptr<ScreenCaptureBackend> make();
} // namespace ScreenCaptureBackendFactory
