#pragma once

#include "Utilities/PointImage.h"

#include <memory>
#include <optional>

class QScreen;
class ScreenCaptureBackend;

// A still image of a whole screen at its scale; nothing when the capture
// failed or did not end within the time.
namespace FullScreenCapture {

std::optional<PointImage> capture(std::shared_ptr<ScreenCaptureBackend> backend, QScreen* screen, int timeoutMs);

} // namespace FullScreenCapture
