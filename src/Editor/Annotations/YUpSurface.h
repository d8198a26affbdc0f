#pragma once

#include <QPointF>
#include <QTransform>

class QImage;
class QPainter;

// Annotations keep y-up coordinates (origin at the bottom left). Qt devices
// grow y downward, so the painter is flipped once at the surface's edge, and
// text and images, which would come out mirrored, are drawn inside a local
// flip that stands them upright again.
namespace YUpSurface {

// Maps surface points (heightPt points tall, scale device pixels per point)
// to device pixels.
QTransform transform(double heightPt, double scale = 1.0);

// The device pixel position of a surface point, and back.
QPointF devicePoint(QPointF surfacePoint, double heightPt, double scale = 1.0);
QPointF surfacePoint(QPointF devicePoint, double heightPt, double scale = 1.0);

// Begins painting on the image as a y-up surface of image height / scale
// points, antialiased. False when the painter cannot begin.
bool begin(QPainter& painter, QImage& image, double scale = 1.0);

// Turns the painter's y axis over about `anchor`: afterwards (0, 0) is the
// anchor and y grows downward, the way text and images expect. Call between
// save() and restore().
void flipLocally(QPainter& painter, QPointF anchor);

} // namespace YUpSurface
