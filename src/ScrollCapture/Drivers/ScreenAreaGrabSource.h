#pragma once

#include "Capture/Screen/CaptureScreen.h"
#include "Capture/Screen/ScreenCapturer.h"
#include "ScrollCapture/Drivers/ScrollGrabSource.h"

#include <QRectF>

#include <functional>
#include <memory>
#include <vector>

// Grabs a rectangle of a display through the capture backend, with one
// listing of the screen's content shared by all grabs of the capture.
class ScreenAreaGrabSource final : public ScrollGrabSource {
public:
    // Made and destroyed on the main thread. While it lives, the
    // environment keeps our own floating windows out of the area, so that
    // its grabs neither hide them nor ask the main thread for anything: a
    // grab never waits on the main thread, which may be waiting on it.
    ScreenAreaGrabSource(const ScreenCapturer::Environment& environment, QRectF rect, CaptureScreen screen,
        std::vector<quint32> excludedWindowNumbers);
    ~ScreenAreaGrabSource() override;

    std::optional<PointImage> grab(double timeoutSeconds) override;
    void end() override;

private:
    ScreenCapturer::Environment environment_;
    QRectF rect_;
    CaptureScreen screen_;
    std::vector<quint32> excludedWindowNumbers_;
    std::shared_ptr<ScreenCapturer::ContentSession> contentSession_;
    std::function<void()> releaseArea_;
};
