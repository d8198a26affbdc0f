/*
 * Shows a caller's button on a small rounded floating panel and runs a callback when it is
 * clicked. The base class places the panel, adopts the button and paints the background; the two
 * derived classes differ only in how they compute the frame. Frames arrive in y-up coordinates and
 * are converted once, at construction.
 */
#include "ScrollCapture/Window/ScrollControlPanel.h"

#include "UI/AdaptiveChrome.h"
#include "UI/FloatingWindowStack.h"
#include "UI/YUpGeometry.h"

#include <QAbstractButton>
#include <QPainter>

ScrollControlPanel::ScrollControlPanel(const QRectF& frame, QAbstractButton* button, std::function<void()> onTap)
    : button_(button)
    , onTap_(std::move(onTap))
{
    FloatingWindowStack::shared().configure(this,
        FloatingWindowOptions { FloatingWindowLevel::overlayPanel + 4, FloatingWindowOptions::Mouse::accepted,
            FloatingWindowOptions::Keyboard::none, { 2, 8 } });
    const QRectF global = YUpGeometry::screenToGlobal(frame);
    setGeometry(global.toRect());
    // Reparenting makes Qt delete the button with the panel.
    button_->setParent(this);
    const int inset = static_cast<int>(buttonInset);
    button_->setGeometry(rect().adjusted(inset, inset, -inset, -inset));
    button_->setFocusPolicy(Qt::NoFocus);
    connect(button_, &QAbstractButton::clicked, this, [this] {
        if (onTap_) {
            // Runs a copy, because the callback may delete this panel and with it onTap_, which
            // must not be destroyed while it is running.
            const auto tap = onTap_;
            tap();
        }
    });
}

void ScrollControlPanel::orderFront()
{
    FloatingWindowStack::shared().orderFront(this);
}

void ScrollControlPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::toolbarBackground, palette()));
    painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
}

// Grows the rectangle by the inset that the base class takes off again: a 32 by 32 button gets a
// 44 by 44 panel and keeps its place.
ScrollCaptureControlWindow::ScrollCaptureControlWindow(
    const QRectF& buttonRect, QAbstractButton* button, std::function<void()> onTap)
    : ScrollControlPanel(
        buttonRect.adjusted(-buttonInset, -buttonInset, buttonInset, buttonInset), button, std::move(onTap))
{
}

// In y-up coordinates minY is the bottom edge, so the inset is added. On a display from 0 to 1920
// wide with its bottom at 0, the panel starts at x 932 and y 36. The button inside measures 44 by
// 32.
QRectF ScrollCropControlWindow::frameFor(const QRectF& visibleFrame)
{
    return QRectF(YUpGeometry::midX(visibleFrame) - panelWidth / 2, YUpGeometry::minY(visibleFrame) + bottomInset,
        panelWidth, panelHeight);
}

ScrollCropControlWindow::ScrollCropControlWindow(
    const QRectF& visibleFrame, QAbstractButton* button, std::function<void()> onConfirm)
    : ScrollControlPanel(frameFor(visibleFrame), button, std::move(onConfirm))
{
}
