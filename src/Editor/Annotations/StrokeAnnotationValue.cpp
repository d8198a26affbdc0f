/*
 * Outlines a path with one round-ended pen; the painter keeps that pen and the empty brush
 * afterwards.
 */
#include "Editor/Annotations/StrokeAnnotationValue.h"

#include <QPainter>

void drawRoundStroke(QPainter& painter, const QPainterPath& path, const QColor& color, double width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}
