/*
 * Computes the editor's geometry without keeping any state: the canvas size, the toolbar
 * positions, and crops and offsets under rotation. Toolbar placement uses y-up coordinates, so
 * minY is the lower edge and a larger y lies higher. The rotation functions share mapPoint and
 * unmapPoint, which undo each other as long as both receive the size of the unrotated image.
 */
#include "Editor/Window/EditorLayout.h"

#include "UI/YUpGeometry.h"

#include <algorithm>
#include <cmath>

using YUpGeometry::maxX;
using YUpGeometry::maxY;
using YUpGeometry::minX;
using YUpGeometry::minY;

namespace EditorLayout {

namespace {

int quarterTurns(ImageRotation rotation)
{
    return ImageRotations::rawValue(rotation);
}

bool positive(const QRectF& rect)
{
    return rect.width() > 0 && rect.height() > 0;
}

// Turns a point by quarter turns, with size being that of the unrotated image. In a 400 by 300
// image one turn takes (10, 20) to (300 - 20, 10) = (280, 10).
QPointF mapPoint(QPointF p, QSizeF size, int turns)
{
    const double w = size.width();
    const double h = size.height();
    switch (turns) {
    case 1:
        return { h - p.y(), p.x() };
    case 2:
        return { w - p.x(), h - p.y() };
    case 3:
        return { p.y(), w - p.x() };
    default:
        return p;
    }
}

// The inverse of mapPoint, with the same unrotated size: for one turn (280, 10) goes back to (10,
// 300 - 280) = (10, 20).
QPointF unmapPoint(QPointF p, QSizeF size, int turns)
{
    const double w = size.width();
    const double h = size.height();
    switch (turns) {
    case 1:
        return { p.y(), h - p.x() };
    case 2:
        return { w - p.x(), h - p.y() };
    case 3:
        return { w - p.y(), p.x() };
    default:
        return p;
    }
}

// Two opposite corners are enough for quarter turns. They can swap sides on the way, so the result
// is normalized to a positive width and height.
QRectF mappedRect(const QRectF& rect, const auto& map)
{
    const QPointF a = map(rect.topLeft());
    const QPointF b = map(rect.bottomRight());
    return QRectF(a, b).normalized();
}

} // namespace

QSizeF canvasContentSize(
    QSizeF requested, std::optional<QSizeF> imageSize, ImageRotation rotation, double presentationScale)
{
    if (!imageSize) {
        return requested;
    }
    const double w = imageSize->width();
    const double h = imageSize->height();
    // Written as negated comparisons so that NaN is rejected along with zero and negative sizes.
    if (!(w > 0) || !(h > 0) || !(requested.width() > 0)) {
        return requested;
    }
    const double scale = presentationScale > 0 ? presentationScale : 1.0;
    const double displayedWidth = ImageRotations::swapsAxes(rotation) ? h : w;
    // The requested width applies to the image as displayed, but the result is the unrotated size.
    // For a 400 by 200 image, a width of 300 and scale 1, the result is 300 by 150; after a
    // quarter turn the displayed width is 200, the ratio 1.5 and the result 600 by 300.
    const double ratio = requested.width() / displayedWidth / scale;
    return { ratio * w, std::max(1.0, std::floor(ratio * h)) };
}

QRectF toolbarRect(const QRectF& bounds, const QRectF& outer, QSizeF size, double topSafeInset)
{
    const double w = size.width();
    const double h = size.height();
    const double inset = std::max(0.0, topSafeInset);
    const double yMin = minY(bounds) + margin;
    const double yMax = maxY(bounds) - inset - h - margin;
    double y = minY(outer) - h - margin;
    // Below the outer rectangle is preferred, above it is the fallback. With a margin of 8, a
    // height of 36 and an outer lower edge at 40, y would be -4, under the minimum of 8 for bounds
    // starting at 0, so the bar goes above.
    if (yMin > y) {
        y = std::min(yMax, maxY(outer) + margin);
    }
    double x = maxX(outer) - w;
    x = std::min(x, maxX(bounds) - w - margin);
    x = std::max(x, minX(bounds) + margin);
    // The lower limit is applied last and wins when the bounds are too small for both.
    y = std::max(std::min(y, yMax), yMin);
    return { x, y, w, h };
}

QRectF sideToolbarRect(const QRectF& bounds, const QRectF& outer, QSizeF size, std::optional<QRectF> avoiding)
{
    const double w = size.width();
    const double h = size.height();
    double x = maxX(outer) + margin;
    // The right side is tried first, then the left; the clamping below handles the case where
    // neither has room.
    if (x + w > maxX(bounds) - margin) {
        x = minX(outer) - w - margin;
    }
    double y = minY(outer);
    x = std::max(std::min(x, maxX(bounds) - w - margin), minX(bounds) + margin);
    y = std::max(std::min(y, maxY(bounds) - h - margin), minY(bounds) + margin);
    const QRectF frame(x, y, w, h);
    // Tested on the clamped frame, since clamping itself can push the bar onto the area to avoid.
    // Above is preferred, otherwise it goes below but not past the lower margin.
    if (avoiding && frame.intersects(*avoiding)) {
        const double above = maxY(*avoiding) + margin;
        if (above + h <= maxY(bounds) - margin) {
            y = above;
        } else {
            y = std::max(minY(bounds) + margin, minY(*avoiding) - margin - h);
        }
    }
    return { x, y, w, h };
}

QRectF rotatedRect(const QRectF& rect, QSizeF imageSize, ImageRotation rotation)
{
    const int turns = quarterTurns(rotation);
    return mappedRect(rect, [&](QPointF p) { return mapPoint(p, imageSize, turns); });
}

QRectF unrotatedRect(const QRectF& rect, QSizeF imageSize, ImageRotation rotation)
{
    const int turns = quarterTurns(rotation);
    return mappedRect(rect, [&](QPointF p) { return unmapPoint(p, imageSize, turns); });
}

std::optional<QRectF> movedCrop(const QRectF& crop, QSizeF imageSize, ImageRotation rotation,
    const QRectF& oldSelection, const QRectF& newSelection)
{
    const bool swaps = ImageRotations::swapsAxes(rotation);
    const QSizeF rotatedSize = swaps ? imageSize.transposed() : imageSize;
    const QRectF turned = rotatedRect(crop, imageSize, rotation);
    if (!positive(oldSelection) || !positive(turned) || !(rotatedSize.width() > 0) || !(rotatedSize.height() > 0)) {
        return std::nullopt;
    }
    // Crop units per selection unit: a crop 800 wide shown in a selection 400 wide gives 2, so
    // moving the selection by 10 moves the crop by 20.
    const double sx = turned.width() / oldSelection.width();
    const double sy = turned.height() / oldSelection.height();
    const QPointF origin(turned.x() + (newSelection.x() - oldSelection.x()) * sx,
        turned.y() + (newSelection.y() - oldSelection.y()) * sy);
    const QSizeF size(turned.width() + (newSelection.width() - oldSelection.width()) * sx,
        turned.height() + (newSelection.height() - oldSelection.height()) * sy);
    // A selection dragged beyond the image is trimmed to it; if nothing remains, there is no crop.
    const QRectF moved = QRectF(origin, size).normalized().intersected(QRectF(QPointF(0, 0), rotatedSize));
    if (moved.isNull() || !positive(moved)) {
        return std::nullopt;
    }
    return unrotatedRect(moved, imageSize, rotation);
}

QPointF screenAnnotationOffset(QPointF oldOrigin, QPointF newOrigin, ImageRotation rotation, double presentationScale)
{
    // Old minus new, opposite to the movement, so the shift cancels it. Moving from (100, 50) to
    // (110, 50) gives (-10, 0); one turn makes that (0, -10), and scale 2 makes it (0, -5).
    const QPointF offset = oldOrigin - newOrigin;
    QPointF turned = offset;
    switch (quarterTurns(rotation)) {
    case 1:
        turned = { -offset.y(), offset.x() };
        break;
    case 2:
        turned = { -offset.x(), -offset.y() };
        break;
    case 3:
        turned = { offset.y(), -offset.x() };
        break;
    default:
        break;
    }
    const double scale = presentationScale > 0 ? presentationScale : 1.0;
    return turned / scale;
}

} // namespace EditorLayout
