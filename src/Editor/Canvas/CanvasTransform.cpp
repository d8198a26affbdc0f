/*
 * Builds the canvas-to-widget mapping and its inverse from size, scale and rotation.
 */
#include "Editor/Canvas/CanvasTransform.h"

#include <QRectF>

CanvasTransform::CanvasTransform(QSizeF boundsSize, double scale, ImageRotation rotation)
{
    const QTransform turn = QTransform::fromScale(scale, scale) * ImageRotations::matrix(rotation);
    const QRectF box = turn.mapRect(QRectF(QPointF(0, 0), boundsSize));
    // Brings the turned box back to the origin, its highest y landing on widget row 0.
    const QTransform flip(1, 0, 0, -1, -box.x(), box.y() + box.height());
    toWidget_ = turn * flip;
    toCanvas_ = toWidget_.inverted();
    widgetSize_ = box.size();
}
