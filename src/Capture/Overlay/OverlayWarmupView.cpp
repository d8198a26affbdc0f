/*
 * Paints a barely visible point and, from the first paint on, watches for that frame before
 * running the owner's callback.
 */
#include "Capture/Overlay/OverlayWarmupView.h"

#include <QPainter>

OverlayWarmupView::OverlayWarmupView(const QRect& frame, QWidget* parent)
    : QWidget(parent)
{
    setGeometry(frame);
}

void OverlayWarmupView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(QRectF(0, height() - 1, 1, 1), QColor::fromRgbF(0, 0, 0, 0.001f));
    painter.end();
    schedulePresentationIfNeeded();
}

void OverlayWarmupView::schedulePresentationIfNeeded()
{
    if (didSchedulePresentation_) {
        return;
    }
    didSchedulePresentation_ = true;
    frameWatch_.start(this, FramePresentationWatch::From::paint, [this] {
        // Taking the callback out first makes it run at most once and keeps it alive even if it
        // reassigns the member.
        if (auto callback = std::exchange(onFirstFramePresented, nullptr)) {
            callback();
        }
    });
}

void OverlayWarmupView::cancelPresentationTracking()
{
    frameWatch_.cancel();
    onFirstFramePresented = nullptr;
}
