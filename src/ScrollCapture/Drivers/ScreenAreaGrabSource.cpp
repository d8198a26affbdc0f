/*
 * Holds what the grabs of one area have in common and passes it to the capture backend for each of
 * them. The area is claimed on construction and given back on destruction; end() finishes the
 * content session but does not give the area back.
 */
#include "ScrollCapture/Drivers/ScreenAreaGrabSource.h"

#include "Platform/MainThread.h"

ScreenAreaGrabSource::ScreenAreaGrabSource(const ScreenCapturer::Environment& environment, QRectF rect,
    CaptureScreen screen, std::vector<quint32> excludedWindowNumbers)
    : rect_(rect)
    , screen_(std::move(screen))
    , excludedWindowNumbers_(std::move(excludedWindowNumbers))
    , contentSession_(std::make_shared<ScreenCapturer::ContentSession>())
{
    MainThread::check("ScreenAreaGrabSource::ScreenAreaGrabSource");
    // Only the backend is copied, so grabs get an environment without the keepOwnWindowsOutOf
    // hook, which is called just once, here.
    environment_.backend = environment.backend;
    if (environment.keepOwnWindowsOutOf) {
        releaseArea_ = environment.keepOwnWindowsOutOf(rect_);
    }
}

ScreenAreaGrabSource::~ScreenAreaGrabSource()
{
    MainThread::check("ScreenAreaGrabSource::~ScreenAreaGrabSource");
    if (releaseArea_) {
        releaseArea_();
    }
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
