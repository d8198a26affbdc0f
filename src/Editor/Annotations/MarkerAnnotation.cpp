#include "Editor/Annotations/MarkerAnnotation.h"

#include <QPainter>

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
    drawRoundStroke(painter, path, opaque, strokeWidth());
    painter.restore();
}
