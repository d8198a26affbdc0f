/*
 * Draws, hit-tests and transforms a segment held only as its two end points. Each change works on
 * a copy made through copyWith, so the annotation it is called on stays as it was.
 */
#include "Editor/Annotations/LineAnnotation.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

LineAnnotation::LineAnnotation(QPointF startPoint, QPointF endPoint, QColor color, double lineWidth)
    : startPoint(startPoint)
    , endPoint(endPoint)
    , color(color)
    , lineWidth(lineWidth)
{
}

void LineAnnotation::draw(QPainter& painter, const QRectF&) const
{
    painter.save();
    QPen pen(color, lineWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawLine(startPoint, endPoint);
    painter.restore();
}

// The hit band is 4 wider than the line but at least 8: a width of 2 gives 8, a width of 10 gives
// 14.
bool LineAnnotation::containsPoint(QPointF point) const
{
    QPainterPath path(startPoint);
    path.lineTo(endPoint);
    return strokedPathContains(path, std::max(lineWidth + 4, 8.0), point);
}

AnnotationPtr LineAnnotation::translated(QPointF offset) const
{
    return copyWith([offset](LineAnnotation& a) {
        a.startPoint += offset;
        a.endPoint += offset;
    });
}

// Spans the end points alone, without the line width, so a horizontal line has a height of 0.
QRectF LineAnnotation::boundingRect() const
{
    return QRectF(std::min(startPoint.x(), endPoint.x()), std::min(startPoint.y(), endPoint.y()),
        std::abs(endPoint.x() - startPoint.x()), std::abs(endPoint.y() - startPoint.y()));
}

AnnotationPtr LineAnnotation::withRotation(double rotation) const
{
    if (rotation == 0) {
        return copy();
    }
    // The angle is in radians. A quarter turn (pi / 2) of (0, 0)-(10, 0) about its midpoint (5, 0)
    // gives (5, -5)-(5, 5).
    return copyWith([rotation](LineAnnotation& a) {
        const QPointF mid = (a.startPoint + a.endPoint) / 2;
        const double c = std::cos(rotation);
        const double s = std::sin(rotation);
        const auto turn = [&](QPointF p) {
            const QPointF d = p - mid;
            return mid + QPointF(d.x() * c - d.y() * s, d.x() * s + d.y() * c);
        };
        a.startPoint = turn(a.startPoint);
        a.endPoint = turn(a.endPoint);
    });
}

AnnotationPtr LineAnnotation::withColor(const QColor& newColor) const
{
    return copyWith([&newColor](LineAnnotation& a) { a.color = newColor; });
}

AnnotationPtr LineAnnotation::withLineWidth(double newWidth) const
{
    return copyWith([newWidth](LineAnnotation& a) { a.lineWidth = newWidth; });
}
