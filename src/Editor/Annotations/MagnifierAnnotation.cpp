#include "Editor/Annotations/MagnifierAnnotation.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

double length(QPointF v)
{
    return std::hypot(v.x(), v.y());
}

} // namespace

MagnifierAnnotation::MagnifierAnnotation(QPointF center, double radius, QColor color, double lineWidth, double zoom,
    PointImage sourceImage, std::optional<QPointF> sourceCenter)
    : center(center)
    , radius(radius)
    , color(color)
    , lineWidth(lineWidth)
    , zoom(zoom)
    , sourceImage(std::move(sourceImage))
    , sourceCenter(sourceCenter)
{
}

double MagnifierAnnotation::indicatorRadius() const
{
    return std::clamp(0.14 * radius, 12.0, 24.0);
}

std::optional<MagnifierAnnotation::DetachedSource> MagnifierAnnotation::detachedSourceGeometry() const
{
    if (!sourceCenter) {
        return std::nullopt;
    }
    const QPointF v = *sourceCenter - center;
    const double d = length(v);
    const double ir = indicatorRadius();
    if (!(d > radius + ir + 2)) {
        return std::nullopt;
    }
    const QPointF unit = v / d;
    return DetachedSource { *sourceCenter, center + unit * radius, *sourceCenter - unit * ir, ir };
}

QRectF MagnifierAnnotation::boundingRect() const
{
    return QRectF(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
}

void MagnifierAnnotation::draw(QPainter& painter, const QRectF& bounds) const
{
    if (!(radius > 6)) {
        return;
    }
    const QRectF lens = boundingRect();
    const auto detached = detachedSourceGeometry();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (detached) {
        painter.setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(detached->start, detached->end);
    }

    const QImage& image = sourceImage.pixels;
    if (!image.isNull()) {
        // Surface points to image pixels, per axis.
        const double sx = bounds.width() > 0 ? image.width() / bounds.width() : 1.0;
        const double sy = bounds.height() > 0 ? image.height() / bounds.height() : 1.0;
        const QPointF spot = sourceCenter.value_or(center);
        const double side = 2 * radius / std::max(zoom, 1.0);
        // The sampled square in image pixels (rows run top down).
        const double left = (spot.x() - side / 2) * sx;
        const double top = image.height() - (spot.y() + side / 2) * sy;
        const double ax = lens.width() / (side * sx);
        const double ay = lens.height() / (side * sy);
        // Image pixel (u, v) lands at (lens.left + (u - left) * ax, lens.maxY - (v - top) * ay).
        const QTransform toSurface(ax, 0, 0, -ay, lens.left() - left * ax, lens.top() + lens.height() + top * ay);
        QBrush brush(image);
        brush.setTransform(toSurface);
        // A texture brush repeats; past the image's edge the lens shows nothing.
        QPainterPath shown;
        shown.addEllipse(lens);
        QPainterPath imageArea;
        imageArea.addRect(toSurface.mapRect(QRectF(image.rect())));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.fillPath(shown.intersected(imageArea), brush);
    }

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, lineWidth));
    painter.drawEllipse(lens);
    if (detached) {
        const double ir = detached->indicatorRadius;
        painter.drawEllipse(detached->source, ir, ir);
    }
    painter.restore();
}

bool MagnifierAnnotation::containsPoint(QPointF point) const
{
    if (length(point - center) <= radius) {
        return true;
    }
    if (!sourceCenter) {
        return false;
    }
    const QPointF v = *sourceCenter - center;
    const double d = length(v);
    const double ir = indicatorRadius();
    if (!(d > radius + ir + 2)) {
        return false;
    }
    if (length(point - *sourceCenter) <= 5 + ir) {
        return true;
    }
    const QPointF unit = v / d;
    return distanceFrom(point, center + unit * radius, *sourceCenter - unit * ir) <= 6;
}

AnnotationPtr MagnifierAnnotation::translated(QPointF offset) const
{
    return std::make_shared<MagnifierAnnotation>(
        center + offset, radius, color, lineWidth, zoom, sourceImage, sourceCenter);
}

AnnotationPtr MagnifierAnnotation::withColor(const QColor& newColor) const
{
    return copyWith([&newColor](MagnifierAnnotation& a) { a.color = newColor; });
}

AnnotationPtr MagnifierAnnotation::withLineWidth(double newWidth) const
{
    return copyWith([newWidth](MagnifierAnnotation& a) { a.lineWidth = newWidth; });
}

bool MagnifierAnnotation::operator==(const MagnifierAnnotation& other) const
{
    return center == other.center && radius == other.radius && color == other.color && lineWidth == other.lineWidth
        && zoom == other.zoom && sourceImage.pixels == other.sourceImage.pixels
        && sourceImage.pointSize == other.sourceImage.pointSize && sourceCenter == other.sourceCenter;
}
