#pragma once

#include "UI/FramePresentationWatch.h"

#include <QWidget>

#include <functional>

// The content of a warming panel: one nearly transparent point, so the
// window has real content to put on screen, and a report of its first frame.
class OverlayWarmupView : public QWidget {
    Q_OBJECT
public:
    explicit OverlayWarmupView(const QRect& frame, QWidget* parent = nullptr);

    std::function<void()> onFirstFramePresented;
    void cancelPresentationTracking();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void schedulePresentationIfNeeded();

    FramePresentationWatch frameWatch_;
    bool didSchedulePresentation_ = false;
};
