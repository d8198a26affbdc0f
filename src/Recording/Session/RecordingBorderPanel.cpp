/*
 * Draws the frame around the recorded rectangle in a window that covers the screen.
 * setSelectionRect stores the rectangle, cuts the window's mask to the ring and asks for a
 * repaint; paintEvent then strokes the line within that mask. Both start from widgetRect, so the
 * mask and the line agree.
 */
#include "Recording/Session/RecordingBorderPanel.h"

#include "UI/FloatingWindowStack.h"
#include "UI/SystemTint.h"
#include "UI/YUpGeometry.h"

#include <QPainter>
#include <QRegion>
#include <QScreen>

#include <cmath>

RecordingBorderPanel::RecordingBorderPanel(QScreen* screen)
    : QWidget(nullptr)
    , targetScreen_(screen)
{
    FloatingWindowStack::shared().configure(this,
        FloatingWindowOptions { FloatingWindowLevel::recordingBorder, FloatingWindowOptions::Mouse::ignored,
            FloatingWindowOptions::Keyboard::none, {} });
    setGeometry(screen ? screen->geometry() : QRect());
}

QRectF RecordingBorderPanel::widgetRect() const
{
    // The flip from y-up depends on the window's height, so the window must have the screen's size
    // before a rectangle is set.
    return YUpGeometry::viewToWidget(selectionRect_, height());
}

QRectF RecordingBorderPanel::ringOuterRect() const
{
    if (selectionRect_.width() <= 0 || selectionRect_.height() <= 0) {
        return {};
    }
    // The line's middle lies 2.5 outside the rectangle; half its width more gives the outer edge
    // at 4.
    const double grow = outset + lineWidth / 2;
    return widgetRect().adjusted(-grow, -grow, grow, grow);
}

void RecordingBorderPanel::setSelectionRect(const QRectF& rect)
{
    selectionRect_ = rect;
    const QRectF outer = ringOuterRect();
    if (outer.isEmpty()) {
        // Nothing to draw: a one-pixel shape outside the screen keeps the window invisible.
        setMask(QRegion(-1, -1, 1, 1));
    } else {
        // The window is exactly the ring: nothing of it can reach into the rectangle.
        const double inner = outset - lineWidth / 2;
        const QRectF hole = widgetRect().adjusted(-inner, -inner, inner, inner);
        const QRect outerPixels(QPoint(int(std::floor(outer.left())), int(std::floor(outer.top()))),
            QPoint(int(std::ceil(outer.right())) - 1, int(std::ceil(outer.bottom())) - 1));
        // A QRect's second corner is inclusive, hence the - 1. For a rectangle from x = 100 to 300
        // the ring spans pixels 96 to 303 and the hole 99 to 300, leaving three columns on each
        // side. The hole is rounded outwards, so a fractional edge thins the ring and never lets
        // it into the rectangle.
        const QRect holePixels(QPoint(int(std::floor(hole.left())), int(std::floor(hole.top()))),
            QPoint(int(std::ceil(hole.right())) - 1, int(std::ceil(hole.bottom())) - 1));
        setMask(QRegion(outerPixels).subtracted(QRegion(holePixels)));
    }
    update();
}

void RecordingBorderPanel::paintEvent(QPaintEvent*)
{
    if (ringOuterRect().isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(SystemTint::color(SystemTint::Tint::red, AdaptiveChrome::Appearance::light), lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(widgetRect().adjusted(-outset, -outset, outset, outset));
}
