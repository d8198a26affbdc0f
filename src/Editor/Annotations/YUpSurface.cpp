/*
 * Keeps the y flip in one matrix: points go through it or its inverse, and a painter takes it over
 * when painting begins.
 */
#include "Editor/Annotations/YUpSurface.h"

#include <QImage>
#include <QPainter>

namespace YUpSurface {

QTransform transform(double heightPt, double scale)
{
    // x' = scale * x, y' = scale * (height - y)
    return QTransform(scale, 0, 0, -scale, 0, scale * heightPt);
}

QPointF devicePoint(QPointF surfacePoint, double heightPt, double scale)
{
    return transform(heightPt, scale).map(surfacePoint);
}

QPointF surfacePoint(QPointF devicePoint, double heightPt, double scale)
{
    return transform(heightPt, scale).inverted().map(devicePoint);
}

bool begin(QPainter& painter, QImage& image, double scale)
{
    if (scale <= 0 || !painter.begin(&image)) {
        return false;
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // A 200 px high image at scale 2 is 100 points tall, so y = 0 maps to pixel row 200, the
    // bottom edge.
    painter.setTransform(transform(image.height() / scale, scale));
    return true;
}

void flipLocally(QPainter& painter, QPointF anchor)
{
    // The anchor is given in the unflipped axes, so the move must come before the flip.
    painter.translate(anchor);
    painter.scale(1, -1);
}

} // namespace YUpSurface
