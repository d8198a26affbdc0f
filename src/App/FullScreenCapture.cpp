#include "App/FullScreenCapture.h"

#include "Capture/Screen/CaptureScreen.h"
#include "Platform/TimeLimitedCaptureBackend.h"
#include "UI/ToastWindow.h"

#include <QScreen>

namespace FullScreenCapture {

std::optional<PointImage> capture(std::shared_ptr<ScreenCaptureBackend> backend, QScreen* screen, int timeoutMs)
{
    if (!backend || !screen) {
        return std::nullopt;
    }
    TimeLimitedCaptureBackend limited(
        [backend] { return backend; }, std::chrono::milliseconds(timeoutMs), QStringLiteral("capture timed out"));
    try {
        const CaptureScreen target = CaptureScreen::from(screen, limited.shareableContent({}));
        if (!target.displayID || target.displayBounds.isEmpty()) {
            return std::nullopt;
        }
        // A toast on screen must not end up in the picture.
        ToastWindow::dismissForCaptureIfNeeded();
        DisplayCaptureRequest request;
        request.displayID = *target.displayID;
        request.outputPixelSize = (target.displayBounds.size() * target.backingScaleFactor).toSize();
        QImage image = limited.captureDisplay(request);
        if (image.isNull()) {
            return std::nullopt;
        }
        return PointImage(std::move(image), target.displayBounds.size());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace FullScreenCapture
