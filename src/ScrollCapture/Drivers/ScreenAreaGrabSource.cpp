#include "ScrollCapture/Drivers/ScreenAreaGrabSource.h"

ScreenAreaGrabSource::ScreenAreaGrabSource(std::shared_ptr<ScreenCaptureBackend> backend, QRectF rect,
    CaptureScreen screen, std::vector<quint32> excludedWindowNumbers)
    : rect_(rect)
    , screen_(std::move(screen))
    , excludedWindowNumbers_(std::move(excludedWindowNumbers))
    , contentSession_(std::make_shared<ScreenCapturer::ContentSession>())
{
    environment_.backend = std::move(backend);
}

std::optional<PointImage> ScreenAreaGrabSource::grab(double timeoutSeconds)
{
    return ScreenCapturer::capture(
        environment_, rect_, screen_, excludedWindowNumbers_, contentSession_, timeoutSeconds);
}

void ScreenAreaGrabSource::end()
{
    contentSession_->finish();
}
