/*
 * Draws a freehand stroke by passing its path, colour and unscaled line width to drawRoundStroke.
 */
#include "Editor/Annotations/PenAnnotation.h"

#include <QPainter>

double PenAnnotation::strokeWidth() const
{
    return lineWidth;
}

void PenAnnotation::draw(QPainter& painter, const QRectF&) const
{
    painter.save();
    drawRoundStroke(painter, path, color, strokeWidth());
    painter.restore();
}
