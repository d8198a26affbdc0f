#include "Editor/Annotations/MarkerAnnotation.h"

#include <QPainter>

#include <algorithm>

MarkerAnnotation::MarkerAnnotation(QPainterPath path, QColor color, double lineWidth, double rotation)
    : path(std::move(path))
    , color(color)
    , lineWidth(lineWidth)
    , angle(rotation)
{
}

double MarkerAnnotation::strokeWidth() const
{
    return 6 * lineWidth;
}

void MarkerAnnotation::draw(QPainter& painter, const QRectF&) const
{
    painter.save();
    QColor opaque = color;
    opaque.setAlphaF(1.0);
    // One stroke call fills the stroke's outline once, so at this opacity the
    // whole stroke is composited as one layer.
    painter.setOpacity(painter.opacity() * 0.35);
    QPen pen(opaque, strokeWidth());
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

bool MarkerAnnotation::containsPoint(QPointF point) const
{
    return strokedPathContains(path, std::max(strokeWidth() + 4, 8.0), unrotate(point));
}

AnnotationPtr MarkerAnnotation::translated(QPointF offset) const
{
    return copyWith([offset](MarkerAnnotation& a) { a.path = a.path.translated(offset); });
}

QRectF MarkerAnnotation::boundingRect() const
{
    const double grow = 3 * lineWidth;
    return path.boundingRect().adjusted(-grow, -grow, grow, grow);
}

AnnotationPtr MarkerAnnotation::withRotation(double rotation) const
{
    return copyWith([rotation](MarkerAnnotation& a) { a.angle = rotation; });
}

AnnotationPtr MarkerAnnotation::withColor(const QColor& newColor) const
{
    return copyWith([&newColor](MarkerAnnotation& a) { a.color = newColor; });
}

AnnotationPtr MarkerAnnotation::withLineWidth(double newWidth) const
{
    return copyWith([newWidth](MarkerAnnotation& a) { a.lineWidth = newWidth; });
}
