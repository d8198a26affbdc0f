#pragma once

#include "Capture/Screen/ScreenCapturer.h"
#include "Utilities/PointImage.h"

#include <optional>

class QScreen;

// A still image of a whole screen at its scale; nothing when the capture
// failed or did not end within the time.
namespace FullScreenCapture {

std::optional<PointImage> capture(const ScreenCapturer::Environment& environment, QScreen* screen, int timeoutMs);

} // namespace FullScreenCapture
