#include "Editor/Annotations/PenAnnotation.h"

#include <QPainter>

#include <algorithm>

PenAnnotation::PenAnnotation(QPainterPath path, QColor color, double lineWidth, double rotation)
    : path(std::move(path))
    , color(color)
    , lineWidth(lineWidth)
    , angle(rotation)
{
}

double PenAnnotation::strokeWidth() const
{
    return lineWidth;
}

void PenAnnotation::draw(QPainter& painter, const QRectF&) const
{
    painter.save();
    QPen pen(color, strokeWidth());
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

bool PenAnnotation::containsPoint(QPointF point) const
{
    return strokedPathContains(path, std::max(strokeWidth() + 4, 8.0), unrotate(point));
}

AnnotationPtr PenAnnotation::translated(QPointF offset) const
{
    return copyWith([offset](PenAnnotation& a) { a.path = a.path.translated(offset); });
}

QRectF PenAnnotation::boundingRect() const
{
    const double grow = lineWidth / 2;
    return path.boundingRect().adjusted(-grow, -grow, grow, grow);
}

AnnotationPtr PenAnnotation::withRotation(double rotation) const
{
    return copyWith([rotation](PenAnnotation& a) { a.angle = rotation; });
}

AnnotationPtr PenAnnotation::withColor(const QColor& newColor) const
{
    return copyWith([&newColor](PenAnnotation& a) { a.color = newColor; });
}

AnnotationPtr PenAnnotation::withLineWidth(double newWidth) const
{
    return copyWith([newWidth](PenAnnotation& a) { a.lineWidth = newWidth; });
}
