/*
 * Draws a round lens by mapping a square of the source image onto the lens's bounding square and
 * painting it through a circle. The sampled spot is sourceCenter, or the lens centre when that is
 * absent. Surface y grows upwards while image rows run down, so each conversion between the two
 * flips the vertical axis. Drawing and cropping work out the same sampled square, and sourceArea
 * links them by telling draw which part of the surface the cropped pixels cover.
 */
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
    // The ring must clear the lens by more than 2: with a radius of 100 the ring's is 14, so the
    // source counts as detached only beyond 116. Written as a negation, the test also turns away
    // NaN.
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
    // Also skips a NaN radius, which fails every comparison.
    if (!(radius > 6)) {
        return;
    }
    const QRectF lens = boundingRect();
    const auto detached = detachedSourceGeometry();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The connector goes down first, so that the rim and ring drawn later cover its ends.
    if (detached) {
        painter.setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(detached->start, detached->end);
    }

    const QImage& image = sourceImage.pixels;
    if (!image.isNull()) {
        const QRectF area = sourceArea.value_or(QRectF(0, 0, bounds.width(), bounds.height()));
        // Surface points to image pixels, per axis.
        const double sx = area.width() > 0 ? image.width() / area.width() : 1.0;
        const double sy = area.height() > 0 ? image.height() / area.height() : 1.0;
        const QPointF spot = sourceCenter.value_or(center);
        // The lens is 2 * radius wide and shows a square zoom times smaller: radius 50 at zoom 2
        // samples 50 points across.
        const double side = 2 * radius / std::max(zoom, 1.0);
        // The sampled square in image pixels (rows run top down).
        const double left = (spot.x() - side / 2 - area.left()) * sx;
        // The square's upper edge is its largest y but its smallest row. With 200 rows over 100
        // points (sy = 2), a spot at y 50 and a side of 20, top is 200 - 60 * 2 = 80.
        const double top = image.height() - (spot.y() + side / 2 - area.top()) * sy;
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

// Call this once the lens has its final place, size and zoom, since pixels outside the sampled
// square are dropped. A set sourceArea means the image is already cropped and no longer spans
// bounds, so a second call does nothing.
void MagnifierAnnotation::keepOnlySampledPixels(const QRectF& bounds)
{
    const QImage& image = sourceImage.pixels;
    if (image.isNull() || sourceArea || !(bounds.width() > 0) || !(bounds.height() > 0)) {
        return;
    }
    const double sx = image.width() / bounds.width();
    const double sy = image.height() / bounds.height();
    const QPointF spot = sourceCenter.value_or(center);
    const double side = 2 * radius / std::max(zoom, 1.0);
    // Two pixels beyond the square: smooth scaling reads the neighbours.
    constexpr double margin = 2;
    const double left = (spot.x() - side / 2) * sx - margin;
    const double right = (spot.x() + side / 2) * sx + margin;
    const double top = image.height() - (spot.y() + side / 2) * sy - margin;
    const double bottom = image.height() - (spot.y() - side / 2) * sy + margin;
    // Checked before the conversions to int below, because clamp lets NaN through and converting
    // NaN to int is undefined.
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom)) {
        return;
    }
    const auto clampedFloor = [](double v, int limit) { return int(std::clamp(std::floor(v), 0.0, double(limit))); };
    const auto clampedCeil = [](double v, int limit) { return int(std::clamp(std::ceil(v), 0.0, double(limit))); };
    // Rounds outwards to whole pixels within the image. QRect's corner points are inclusive, hence
    // the - 1: edges at 9.5 and 30.2 keep columns 9 to 30.
    const QRect kept = QRect(QPoint(clampedFloor(left, image.width()), clampedFloor(top, image.height())),
        QPoint(clampedCeil(right, image.width()) - 1, clampedCeil(bottom, image.height()) - 1));
    if (kept == image.rect()) {
        return;
    }
    // Nothing of the image under the lens: it shows nothing, as before.
    QImage pixels = kept.isEmpty() ? QImage() : image.copy(kept);
    // The copy failed, so the full image stays in use and sourceArea stays unset.
    if (!kept.isEmpty() && pixels.isNull()) {
        return;
    }
    // Converts the kept pixels back to surface points, flipping y again: rows 80 to 119 of 200 at
    // sy = 2 cover y 40 to 60. This has to come before the assignment below, because image refers
    // to sourceImage.pixels.
    sourceArea
        = QRectF(kept.left() / sx, (image.height() - kept.bottom() - 1) / sy, kept.width() / sx, kept.height() / sy);
    sourceImage.pixels = std::move(pixels);
}

// Hits the whole disc, then the ring with 5 points to spare, then a band of 6 around the
// connector. The distance test has to match detachedSourceGeometry, or parts that are not drawn
// would react.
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
    // A sourceCenter stays put, so the moved lens keeps showing the same spot; without one, the
    // sampled spot moves along with the centre.
    return copyWith([offset](MagnifierAnnotation& a) { a.center += offset; });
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
        && sourceImage.pointSize == other.sourceImage.pointSize && sourceArea == other.sourceArea
        && sourceCenter == other.sourceCenter;
}
