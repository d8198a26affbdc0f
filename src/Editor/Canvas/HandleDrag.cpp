/*
 * Computes what an annotation becomes while one of its handles is dragged. The entry point, step,
 * picks a helper by the kind of handle and passes it the annotation as it was at mouse-down with
 * the current pointer position. Each result is built from that original and not from the previous
 * move, so rounding does not add up and dragging back restores the shape. The original is never
 * modified: helpers return a changed copy, or nullopt when this position gives no valid result.
 * Coordinates are canvas points with y pointing up.
 */
#include "Editor/Canvas/HandleDrag.h"

#include "Editor/Annotations/ArrowAnnotation.h"
#include "Editor/Annotations/EllipseAnnotation.h"
#include "Editor/Annotations/EmojiAnnotation.h"
#include "Editor/Annotations/ImageAnnotation.h"
#include "Editor/Annotations/LineAnnotation.h"
#include "Editor/Annotations/MagnifierAnnotation.h"
#include "Editor/Annotations/MosaicAnnotation.h"
#include "Editor/Annotations/MosaicTool.h"
#include "Editor/Annotations/NumberAnnotation.h"
#include "Editor/Annotations/RectAnnotation.h"
#include "Editor/Annotations/SpotlightAnnotation.h"
#include "Editor/Annotations/TextAnnotation.h"

#include <algorithm>
#include <QLineF>

#include <cmath>
#include <numbers>

namespace HandleDrag {

namespace {

using Tag = HandleDragState::KindTag;

// Fifteen degrees in radians.
constexpr double shiftRotationStep = std::numbers::pi / 12;
constexpr double minimumShapeSide = 4;
constexpr double minimumPictureSide = 12;
constexpr double minimumMagnifierRadius = 16;
constexpr double straightenDistance = 4;
constexpr double calloutRemovalDistance = 18;
constexpr double reattachDistance = 8;

QPointF centerOf(const QRectF& r)
{
    return QPointF(r.x() + r.width() / 2, r.y() + r.height() / 2);
}

// Which sides an anchor moves: -1 left/bottom, +1 right/top, 0 none.
std::pair<int, int> sides(ResizeAnchor anchor)
{
    switch (anchor) {
    case ResizeAnchor::topLeft:
        return { -1, 1 };
    case ResizeAnchor::top:
        return { 0, 1 };
    case ResizeAnchor::topRight:
        return { 1, 1 };
    case ResizeAnchor::right:
        return { 1, 0 };
    case ResizeAnchor::bottomRight:
        return { 1, -1 };
    case ResizeAnchor::bottom:
        return { 0, -1 };
    case ResizeAnchor::bottomLeft:
        return { -1, -1 };
    case ResizeAnchor::left:
        return { -1, 0 };
    }
    return { 0, 0 };
}

QPointF turn(QPointF v, double theta)
{
    return QPointF(
        v.x() * std::cos(theta) - v.y() * std::sin(theta), v.x() * std::sin(theta) + v.y() * std::cos(theta));
}

// Zero counts as positive, so a size multiplied by this sign is never wiped out by it.
double signOf(double v)
{
    return v < 0 ? -1.0 : 1.0;
}

// The spotlight's edge rule: flips past the opposite side, snaps back to the
// rectangle at mouse-down when thinner than the smallest side.
QRectF edgeResized(const QRectF& rect, ResizeAnchor anchor, QPointF m)
{
    const auto [sx, sy] = sides(anchor);
    const double x1 = sx < 0 ? m.x() : rect.x();
    const double x2 = sx > 0 ? m.x() : rect.x() + rect.width();
    const double y1 = sy < 0 ? m.y() : rect.y();
    const double y2 = sy > 0 ? m.y() : rect.y() + rect.height();
    if (std::abs(x2 - x1) >= minimumShapeSide && std::abs(y2 - y1) >= minimumShapeSide) {
        return QRectF(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1));
    }
    return rect;
}

// Tries the annotation types in turn, each with its own size rule and its own meaning of Shift.
// Types without a branch give nullopt.
std::optional<AnnotationPtr> resize(const AnnotationPtr& o, ResizeAnchor anchor, QPointF m, const Context& context)
{
    if (const auto* magnifier = dynamic_cast<const MagnifierAnnotation*>(o.get())) {
        // The circle follows the pointer's distance from the centre, so it does not matter which
        // anchor was grabbed.
        const double r = QLineF(m, magnifier->center).length();
        if (r < minimumMagnifierRadius) {
            return std::nullopt;
        }
        auto resized = std::make_shared<MagnifierAnnotation>(*magnifier);
        resized->radius = r;
        return resized;
    }
    if (const auto* spotlight = dynamic_cast<const SpotlightAnnotation*>(o.get())) {
        const QRectF rect = edgeResized(spotlight->rect, anchor, m);
        // edgeResized can hand back the starting rectangle, which may itself be below the smallest
        // side.
        if (rect.width() < minimumShapeSide || rect.height() < minimumShapeSide) {
            return std::nullopt;
        }
        return std::make_shared<SpotlightAnnotation>(rect);
    }
    if (const auto* mosaic = dynamic_cast<const MosaicAnnotation*>(o.get())) {
        const QRectF rect = context.shift
            ? resizedRotatedRect(mosaic->rect, 0, anchor, m, ResizeConstraint::keepAspectRatio)
            : edgeResized(mosaic->rect, anchor, m);
        if (rect.width() < minimumShapeSide || rect.height() < minimumShapeSide) {
            return std::nullopt;
        }
        // The base image is asked for only once the size is acceptable. A mosaic holds pixels
        // computed for its own area, so without the image it cannot be resized.
        const auto base = context.baseImage ? context.baseImage() : std::nullopt;
        if (!base) {
            return std::nullopt;
        }
        const auto region = MosaicTool::createMosaicRegion(
            rect, context.bounds.size(), *base, mosaic->blockSize, mosaic->style, mosaic->blurRadius);
        if (!region) {
            return std::nullopt;
        }
        // The region's own rectangle is used, not the requested one, so that the frame and the
        // picture match.
        return std::make_shared<MosaicAnnotation>(
            region->rect, region->pixelatedImage, mosaic->blockSize, mosaic->style, mosaic->blurRadius);
    }
    // Shared by rectangles and ellipses; the copy keeps angle, colours and the rest. Shift forces
    // equal sides.
    const auto resizeShape = [&](const auto& shape) -> std::optional<AnnotationPtr> {
        using Shape = std::decay_t<decltype(shape)>;
        const QRectF n = resizedRotatedRect(
            shape.rect, shape.angle, anchor, m, context.shift ? ResizeConstraint::square : ResizeConstraint::free);
        if (n.width() < minimumShapeSide || n.height() < minimumShapeSide) {
            return std::nullopt;
        }
        auto resized = std::make_shared<Shape>(shape);
        resized->rect = n;
        // The rough style depends on the size, so it is tuned again for the new rectangle.
        resized->roughStyle = shape.roughStyle.tuned(n, shape.lineWidth);
        return resized;
    };
    if (const auto* rect = dynamic_cast<const RectAnnotation*>(o.get())) {
        return resizeShape(*rect);
    }
    if (const auto* ellipse = dynamic_cast<const EllipseAnnotation*>(o.get())) {
        return resizeShape(*ellipse);
    }
    // The caller chooses what Shift does: images keep their proportions, emoji become square.
    // Without Shift both stretch freely.
    const auto resizePicture = [&](const auto& picture, ResizeConstraint constraint) -> std::optional<AnnotationPtr> {
        using Picture = std::decay_t<decltype(picture)>;
        const QRectF n = resizedRotatedRect(
            picture.rect, picture.angle, anchor, m, context.shift ? constraint : ResizeConstraint::free);
        if (n.width() < minimumPictureSide || n.height() < minimumPictureSide) {
            return std::nullopt;
        }
        auto resized = std::make_shared<Picture>(picture);
        resized->rect = n;
        return resized;
    };
    if (const auto* image = dynamic_cast<const ImageAnnotation*>(o.get())) {
        return resizePicture(*image, ResizeConstraint::keepAspectRatio);
    }
    if (const auto* emoji = dynamic_cast<const EmojiAnnotation*>(o.get())) {
        return resizePicture(*emoji, ResizeConstraint::square);
    }
    return std::nullopt;
}

// Adds the pointer's turn around the centre since mouse-down to the rotation the shape had then.
// Grabbed at 90 degrees with no rotation and dragged to 50, the shape turns to -40.
std::optional<AnnotationPtr> rotate(const HandleDragState& state, QPointF m, bool shift)
{
    const QPointF c = centerOf(state.original->boundingRect());
    double angle = std::atan2(m.y() - c.y(), m.x() - c.x()) - state.startAngle + state.startRotation;
    if (shift) {
        // Shift rounds the final angle, not the turn, so -40 becomes -45 and a shape that began at
        // 7 degrees still lands on multiples of 15.
        angle = std::round(angle / shiftRotationStep) * shiftRotationStep;
    }
    return state.original->withRotation(angle);
}

// The control point follows the pointer itself, and close to the midpoint of the two ends the bend
// is removed. For an arrow from (0, 0) to (100, 0), a pointer at (50, 3) makes it straight and one
// at (50, 20) bends it.
std::optional<AnnotationPtr> curve(const AnnotationPtr& o, QPointF m)
{
    if (const auto* arrow = dynamic_cast<const ArrowAnnotation*>(o.get())) {
        auto bent = std::make_shared<ArrowAnnotation>(*arrow);
        const QPointF h = (arrow->startPoint + arrow->endPoint) / 2;
        bent->controlPoint = QLineF(m, h).length() < straightenDistance ? std::nullopt : std::optional<QPointF>(m);
        return bent;
    }
    if (const auto* badge = dynamic_cast<const NumberAnnotation*>(o.get())) {
        // A tip this close to the badge leaves nothing to bend; badgeTip uses the same distance to
        // drop the tip.
        if (!badge->tip || QLineF(*badge->tip, badge->center).length() < 20 * badge->unit()) {
            return std::nullopt;
        }
        auto bent = std::make_shared<NumberAnnotation>(*badge);
        const QPointF h = (badge->center + *badge->tip) / 2;
        bent->controlPoint = QLineF(m, h).length() < straightenDistance ? std::nullopt : std::optional<QPointF>(m);
        return bent;
    }
    return std::nullopt;
}

std::optional<AnnotationPtr> badgeTip(const AnnotationPtr& o, QPointF m)
{
    const auto* badge = dynamic_cast<const NumberAnnotation*>(o.get());
    if (!badge) {
        return std::nullopt;
    }
    auto moved = std::make_shared<NumberAnnotation>(*badge);
    if (QLineF(m, badge->center).length() < 20 * badge->unit()) {
        moved->tip.reset();
        // The bend is measured against the tip, so it goes together with it.
        moved->controlPoint.reset();
    } else {
        moved->tip = m;
    }
    return moved;
}

std::optional<AnnotationPtr> calloutTip(const AnnotationPtr& o, QPointF m, bool second)
{
    const auto* text = dynamic_cast<const TextAnnotation*>(o.get());
    if (!text || !text->hasCallout) {
        return std::nullopt;
    }
    // Callout tips are stored in the text's unrotated frame, as the body rectangle is, so the
    // pointer is turned back before the two are compared.
    const QPointF l = text->unrotate(m);
    const QRectF body = text->bodyRect();
    std::optional<QPointF> tip = l;
    // Dragging the tip onto the body, or within 18 points of where it would attach, removes the
    // callout tip. The first test is needed for large bodies, where a point inside can lie far
    // from the anchor.
    if (body.adjusted(-2, -2, 2, 2).contains(l)
        || QLineF(l, TextAnnotation::calloutAnchorPoint(l, body)).length() <= calloutRemovalDistance) {
        tip.reset();
    }
    auto moved = std::make_shared<TextAnnotation>(*text);
    (second ? moved->secondCalloutTip : moved->calloutTip) = tip;
    return moved;
}

std::optional<AnnotationPtr> magnifierSource(const AnnotationPtr& o, QPointF m, const QRectF& bounds)
{
    const auto* magnifier = dynamic_cast<const MagnifierAnnotation*>(o.get());
    if (!magnifier) {
        return std::nullopt;
    }
    // The source stays within the image bounds even when the pointer leaves them, and the clamped
    // point is the one compared with the centre.
    const QPointF p(std::clamp(m.x(), bounds.x(), bounds.x() + bounds.width()),
        std::clamp(m.y(), bounds.y(), bounds.y() + bounds.height()));
    auto moved = std::make_shared<MagnifierAnnotation>(*magnifier);
    if (QLineF(p, magnifier->center).length() < reattachDistance) {
        // With no source point of its own, the magnifier is back in its attached state.
        moved->sourceCenter.reset();
    } else {
        moved->sourceCenter = p;
    }
    return moved;
}

// Shift keeps the line horizontal or vertical, whichever is nearer: with the other end at (0, 0),
// (30, 20) becomes (30, 0). Equal distances count as horizontal.
QPointF constrainedEnd(QPointF moving, QPointF other, bool shift)
{
    if (!shift) {
        return moving;
    }
    const QPointF d = moving - other;
    return std::abs(d.x()) >= std::abs(d.y()) ? QPointF(moving.x(), other.y()) : QPointF(other.x(), moving.y());
}

std::optional<AnnotationPtr> lineEnd(const AnnotationPtr& o, QPointF m, bool start, bool shift)
{
    // Only the dragged end changes; the rest of the copy, including an arrow's control point,
    // stays where it was.
    const auto moveEnd = [&](const auto& value) -> AnnotationPtr {
        using Value = std::decay_t<decltype(value)>;
        auto moved = std::make_shared<Value>(value);
        if (start) {
            moved->startPoint = constrainedEnd(m, value.endPoint, shift);
        } else {
            moved->endPoint = constrainedEnd(m, value.startPoint, shift);
        }
        return moved;
    };
    if (const auto* arrow = dynamic_cast<const ArrowAnnotation*>(o.get())) {
        return moveEnd(*arrow);
    }
    if (const auto* line = dynamic_cast<const LineAnnotation*>(o.get())) {
        return moveEnd(*line);
    }
    return std::nullopt;
}

} // namespace

std::optional<AnnotationPtr> step(const HandleDragState& state, QPointF m, const Context& context)
{
    const AnnotationPtr& o = state.original;
    if (!o) {
        return std::nullopt;
    }
    switch (state.kind.tag) {
    case Tag::resize:
        return resize(o, state.kind.anchor, m, context);
    case Tag::rotate:
        return rotate(state, m, context.shift);
    case Tag::curve:
        return curve(o, m);
    case Tag::tip:
        return badgeTip(o, m);
    case Tag::textCalloutTip:
        return calloutTip(o, m, false);
    case Tag::secondTextCalloutTip:
        return calloutTip(o, m, true);
    case Tag::magnifierSource:
        return magnifierSource(o, m, context.bounds);
    case Tag::arrowStart:
        return lineEnd(o, m, true, context.shift);
    case Tag::arrowEnd:
        return lineEnd(o, m, false, context.shift);
    }
    return std::nullopt;
}

// Resizes a rectangle that is drawn turned around its centre, keeping the side or corner opposite
// the anchor in place on the canvas. The result is again an unturned rectangle, to be drawn with
// the same rotation.
QRectF resizedRotatedRect(
    const QRectF& rect, double rotation, ResizeAnchor anchor, QPointF pointer, ResizeConstraint constraint)
{
    const double w = rect.width();
    const double h = rect.height();
    // Written as a negation so that NaN sides are caught as well as zero and negative ones.
    if (!(w > 0) || !(h > 0)) {
        return rect;
    }
    const auto [sx, sy] = sides(anchor);
    const QPointF c = centerOf(rect);
    // The opposite corner or side middle, on the canvas. For a rectangle at (0, 0) of 40 by 20,
    // unrotated and dragged by its right side, it is (0, 10).
    const QPointF fixed = c + turn(QPointF(-sx * w / 2, -sy * h / 2), rotation);
    const QPointF d = pointer - fixed;
    // The pointer's offset is turned back into the rectangle's own axes, where width and height
    // can be read off directly.
    const double u = d.x() * std::cos(rotation) + d.y() * std::sin(rotation);
    const double v = d.y() * std::cos(rotation) - d.x() * std::sin(rotation);
    // Signed sizes: negative once the pointer has crossed the fixed side. A side handle leaves the
    // other dimension as it was. In the example above, a pointer at (60, 15) gives 60 by 20.
    const double W = sx != 0 ? sx * u : w;
    const double H = sy != 0 ? sy * v : h;
    const double signW = sx != 0 ? signOf(W) : 1.0;
    const double signH = sy != 0 ? signOf(H) : 1.0;
    double dx = W;
    double dy = H;
    switch (constraint) {
    case ResizeConstraint::free:
        break;
    case ResizeConstraint::square: {
        double s = 0;
        if (sx != 0 && sy != 0) {
            // A corner takes the longer of the two sides, so the square reaches the pointer in at
            // least one direction.
            s = std::max(std::abs(W), std::abs(H));
        } else if (sx != 0) {
            s = std::abs(W);
        } else if (sy != 0) {
            s = std::abs(H);
        } else {
            break;
        }
        if (!std::isfinite(s)) {
            return rect;
        }
        dx = s * signW;
        dy = s * signH;
        break;
    }
    case ResizeConstraint::keepAspectRatio: {
        double f = 1;
        if (sx == 0 && sy != 0) {
            f = std::abs(H) / h;
        } else if (sy == 0 && sx != 0) {
            f = std::abs(W) / w;
        } else {
            const double denominator = w * w + h * h;
            // A corner projects the dragged size onto the old diagonal. For 40 by 20 dragged to 60
            // by 20 the factor is (2400 + 400) / 2000 = 1.4, giving 56 by 28.
            f = denominator > 0 ? (w * std::abs(W) + h * std::abs(H)) / denominator : 1;
        }
        if (!std::isfinite(f)) {
            return rect;
        }
        dx = f * w * signW;
        dy = f * h * signH;
        break;
    }
    }
    // Moving the centre rather than a corner is what keeps the fixed point still, since the shape
    // turns around its centre. The example ends at (30, 10). With the pointer at x -30 the width
    // is -30 and the centre falls at x -15, so the rectangle flips over the fixed side.
    const QPointF newCenter = fixed + turn(QPointF(sx * dx / 2, sy * dy / 2), rotation);
    const double width = std::abs(dx);
    const double height = std::abs(dy);
    return QRectF(newCenter.x() - width / 2, newCenter.y() - height / 2, width, height);
}

} // namespace HandleDrag
