#include "Capture/Overlay/OverlayWarmupView.h"

#include <QPainter>

OverlayWarmupView::OverlayWarmupView(const QRect& frame, QWidget* parent)
    : QWidget(parent)
{
    setGeometry(frame);
    frameTimer_.setSingleShot(true);
    frameTimer_.setInterval(16);
    connect(&frameTimer_, &QTimer::timeout, this, &OverlayWarmupView::frameDidPresent);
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
    // The paint is flushed when it returns; the next refresh stands for the frame.
    frameTimer_.start();
}

void OverlayWarmupView::frameDidPresent()
{
    if (auto callback = std::exchange(onFirstFramePresented, nullptr)) {
        callback();
    }
}

void OverlayWarmupView::cancelPresentationTracking()
{
    frameTimer_.stop();
    onFirstFramePresented = nullptr;
}
