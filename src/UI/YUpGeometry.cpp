/*
 * Converts points and rectangles between y-up coordinates and Qt's y-down ones by subtracting y
 * from a height. A rectangle's origin moves to its opposite edge in the flip, so its own height is
 * subtracted as well. The global forms also allow for the primary screen's origin, and their short
 * overloads read that screen's geometry afresh on each call, so results follow a change of
 * displays.
 */
#include "UI/YUpGeometry.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace YUpGeometry {

QPointF viewToWidget(QPointF viewPoint, double viewHeight)
{
    return QPointF(viewPoint.x(), viewHeight - viewPoint.y());
}

QPointF widgetToView(QPointF widgetPoint, double viewHeight)
{
    return QPointF(widgetPoint.x(), viewHeight - widgetPoint.y());
}

QRectF viewToWidget(const QRectF& viewRect, double viewHeight)
{
    // In a view 100 high, a rectangle at y 10 with height 30 has its upper edge at 40, so its
    // widget y is 60.
    return QRectF(viewRect.x(), viewHeight - maxY(viewRect), viewRect.width(), viewRect.height());
}

QRectF widgetToView(const QRectF& widgetRect, double viewHeight)
{
    // The flip is its own inverse.
    return viewToWidget(widgetRect, viewHeight);
}

QPointF screenToGlobal(QPointF screenPoint, const QRectF& primary)
{
    // With a 1080 high primary at the origin, y 1000 becomes 80, and y 1200, above that screen,
    // becomes -120.
    return QPointF(screenPoint.x() + primary.x(), primary.y() + primary.height() - screenPoint.y());
}

QPointF globalToScreen(QPointF globalPoint, const QRectF& primary)
{
    return QPointF(globalPoint.x() - primary.x(), primary.y() + primary.height() - globalPoint.y());
}

QRectF screenToGlobal(const QRectF& screenRect, const QRectF& primary)
{
    // On the same screen a rectangle at y 506 with height 22 gets its top at 1080 - 528 = 552.
    return QRectF(screenRect.x() + primary.x(), primary.y() + primary.height() - maxY(screenRect), screenRect.width(),
        screenRect.height());
}

QRectF globalToScreen(const QRectF& globalRect, const QRectF& primary)
{
    return QRectF(globalRect.x() - primary.x(), primary.y() + primary.height() - globalRect.y() - globalRect.height(),
        globalRect.width(), globalRect.height());
}

QRectF primaryGeometry()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Without screens the empty rectangle makes the point conversions merely negate y.
    return screens.isEmpty() ? QRectF() : QRectF(screens.first()->geometry());
}

QPointF screenToGlobal(QPointF screenPoint)
{
    return screenToGlobal(screenPoint, primaryGeometry());
}
QPointF globalToScreen(QPointF globalPoint)
{
    return globalToScreen(globalPoint, primaryGeometry());
}
QRectF screenToGlobal(const QRectF& screenRect)
{
    return screenToGlobal(screenRect, primaryGeometry());
}
QRectF globalToScreen(const QRectF& globalRect)
{
    return globalToScreen(globalRect, primaryGeometry());
}

QRectF screenFrame(const QScreen* screen)
{
    return screen ? globalToScreen(QRectF(screen->geometry())) : QRectF();
}

QRectF visibleFrame(const QScreen* screen)
{
    return screen ? globalToScreen(QRectF(screen->availableGeometry())) : QRectF();
}

QPointF pointerLocation()
{
    return globalToScreen(QPointF(QCursor::pos()));
}

} // namespace YUpGeometry
