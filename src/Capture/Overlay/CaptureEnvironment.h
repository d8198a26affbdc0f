#pragma once

#include "Capture/Screen/ScreenCapturer.h"

#include <memory>

// What the program's still and scrolling captures run against: the backend,
// with our own floating windows (toasts, the cursor chip, the loupe,
// tooltips, progress panels) kept out of every grab.
namespace CaptureEnvironment {

ScreenCapturer::Environment live(std::shared_ptr<ScreenCaptureBackend> backend);

} // namespace CaptureEnvironment
