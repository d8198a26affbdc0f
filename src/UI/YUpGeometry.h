#pragma once

#include <QPointF>
#include <QRectF>

class QScreen;

// Our views and floating windows reason in y-up points: a view's origin is its
// bottom-left corner, and global screen coordinates start at the bottom left of
// the primary display (the first screen Qt lists). Qt grows y downwards from
// the top left. Every conversion between the two goes through here.
namespace YUpGeometry {

// Edges of a y-up rectangle (QRectF's top()/bottom() name the y-down edges).
inline double minX(const QRectF& r)
{
    return r.x();
}
inline double maxX(const QRectF& r)
{
    return r.x() + r.width();
}
inline double minY(const QRectF& r)
{
    return r.y();
}
inline double maxY(const QRectF& r)
{
    return r.y() + r.height();
}
inline double midX(const QRectF& r)
{
    return r.x() + r.width() / 2;
}
inline double midY(const QRectF& r)
{
    return r.y() + r.height() / 2;
}

// A view of the given height: y-up view points <-> Qt widget points.
QPointF viewToWidget(QPointF viewPoint, double viewHeight);
QPointF widgetToView(QPointF widgetPoint, double viewHeight);
QRectF viewToWidget(const QRectF& viewRect, double viewHeight);
QRectF widgetToView(const QRectF& widgetRect, double viewHeight);

// Global screen coordinates (y-up, primary's bottom left) <-> Qt's global
// coordinates, given the primary screen's Qt geometry.
QPointF screenToGlobal(QPointF screenPoint, const QRectF& primaryGeometry);
QPointF globalToScreen(QPointF globalPoint, const QRectF& primaryGeometry);
QRectF screenToGlobal(const QRectF& screenRect, const QRectF& primaryGeometry);
QRectF globalToScreen(const QRectF& globalRect, const QRectF& primaryGeometry);

// The primary screen's Qt geometry (empty without screens).
QRectF primaryGeometry();
// The same conversions against the current primary screen.
QPointF screenToGlobal(QPointF screenPoint);
QPointF globalToScreen(QPointF globalPoint);
QRectF screenToGlobal(const QRectF& screenRect);
QRectF globalToScreen(const QRectF& globalRect);

// A screen's frame in global screen coordinates.
QRectF screenFrame(const QScreen* screen);
// The part of it not taken by panels and docks, in the same coordinates.
QRectF visibleFrame(const QScreen* screen);
// The pointer's location in global screen coordinates.
QPointF pointerLocation();

} // namespace YUpGeometry
