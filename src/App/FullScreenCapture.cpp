/*
 * Grabs one screen through a time-limited wrapper around the given backend, and turns each kind of
 * failure (no backend or screen, an unresolved display, an empty image, a standard exception) into
 * an empty result, so callers have a single case to handle.
 */
#include "App/FullScreenCapture.h"

#include "Capture/Screen/CaptureScreen.h"
#include "Platform/TimeLimitedCaptureBackend.h"
#include "UI/ToastWindow.h"

#include <QScreen>

namespace FullScreenCapture {

std::optional<PointImage> capture(const ScreenCapturer::Environment& environment, QScreen* screen, int timeoutMs)
{
    if (!environment.backend || !screen) {
        return std::nullopt;
    }
    ScreenCapturer::Environment limited = environment;
    // Only the copied environment gets the wrapper. Both the content query and the grab below go
    // through it.
    limited.backend = std::make_shared<TimeLimitedCaptureBackend>([backend = environment.backend] { return backend; },
        std::chrono::milliseconds(timeoutMs), QStringLiteral("capture timed out"));
    try {
        const CaptureScreen target = CaptureScreen::from(screen, limited.backend->shareableContent({}));
        // Checked before the toast is dismissed, so a display that can't be resolved leaves the
        // toast on screen.
        if (!target.displayID || target.displayBounds.isEmpty()) {
            return std::nullopt;
        }
        // A toast on screen goes for good; the capture takes our other
        // floating windows away for the grab only.
        ToastWindow::dismissForCaptureIfNeeded();
        // This limit is in seconds, the wrapper's in milliseconds: 1500 becomes 1.5 here.
        auto image = ScreenCapturer::capture(limited, target.displayBounds, target, {}, nullptr, timeoutMs / 1000.0);
        if (!image || image->isNull()) {
            return std::nullopt;
        }
        return image;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace FullScreenCapture
