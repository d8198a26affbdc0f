/*
 * Turns one annotation into screen geometry and uses that same geometry for hit testing and for
 * painting, so a handle is grabbed where it is drawn. The position functions test the annotation's
 * concrete type with dynamic_cast and return nullopt when the handle doesn't apply; the hit tests
 * and drawHandles simply skip those. Nothing is cached or stored, so a moved annotation needs no
 * refresh. Coordinates run y up, so the larger y is the visual top, the opposite of what QRectF's
 * own top() and bottom() suggest.
 */
#include "Editor/Canvas/SelectionChrome.h"

#include "Editor/Annotations/ArrowAnnotation.h"
#include "Editor/Annotations/EllipseAnnotation.h"
#include "Editor/Annotations/EmojiAnnotation.h"
#include "Editor/Annotations/ImageAnnotation.h"
#include "Editor/Annotations/LineAnnotation.h"
#include "Editor/Annotations/MagnifierAnnotation.h"
#include "Editor/Annotations/MosaicAnnotation.h"
#include "Editor/Annotations/NumberAnnotation.h"
#include "Editor/Annotations/RectAnnotation.h"
#include "Editor/Annotations/SpotlightAnnotation.h"
#include "Editor/Annotations/TextAnnotation.h"
#include "Editor/Canvas/CanvasGlyphs.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "UI/AccentGreen.h"

#include <QPainter>
#include <QPainterPath>

#include <QLineF>

#include <cmath>

namespace SelectionChrome {

namespace {

constexpr double rotationHandleDistance = 22;
constexpr double connectorStartDistance = 2;
constexpr double calloutDefaultDistance = 18;

// Types that don't support rotation count as unturned whatever rotation() returns, so rotated()
// leaves their points in place.
double effectiveRotation(const Annotation& a)
{
    return a.supportsRotation() ? a.rotation() : 0.0;
}

// Replaces the colour's alpha outright; it doesn't multiply the alpha already there.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

QPointF center(const QRectF& r)
{
    return QPointF(r.x() + r.width() / 2, r.y() + r.height() / 2);
}

// The fill and the ring are separate passes, because the ring has to be inset by half its 1.5 pen
// width. Its outer edge then ends exactly at the given diameter: a disc of 10 stays 10 wide, where
// a centred stroke would make it 11.5.
void drawDisc(QPainter& painter, QPointF c, double diameter, const QColor& fill, const QColor& ring)
{
    const QRectF square(c.x() - diameter / 2, c.y() - diameter / 2, diameter, diameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(square);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ring, 1.5));
    painter.drawEllipse(square.adjusted(0.75, 0.75, -0.75, -0.75));
}

void drawHandleDisc(QPainter& painter, QPointF c, double diameter)
{
    drawDisc(painter, c, diameter, withAlpha(Qt::white, 0.95), accentGreen());
}

// The width of the rect alone sets the disc's diameter, so the rect is expected to be square.
// Alpha fades fill, ring and glyph together, which is how a button at its limit is shown.
void drawButton(QPainter& painter, const QRectF& rect, CanvasGlyph glyph, double pointSize, double alpha)
{
    drawDisc(painter, center(rect), rect.width(), QColor::fromRgbF(0.12f, 0.12f, 0.12f, 0.94f * alpha),
        withAlpha(accentGreen(), alpha));
    CanvasGlyphs::draw(painter, glyph, center(rect), pointSize, alpha);
}

} // namespace

// Standard rotation about the centre of boundingRect. With y up, a positive angle turns
// counter-clockwise: at a quarter turn a point 10 to the right of the centre lands 10 above it.
// Frame corners, anchors, the rotation handle and callout tips go through here, so they share one
// pivot with drawOutline.
QPointF rotated(QPointF p, const Annotation& a)
{
    const QPointF c = center(a.boundingRect());
    const double theta = effectiveRotation(a);
    const QPointF d = p - c;
    return QPointF(c.x() + d.x() * std::cos(theta) - d.y() * std::sin(theta),
        c.y() + d.x() * std::sin(theta) + d.y() * std::cos(theta));
}

QRectF frameRect(const Annotation& a)
{
    return a.boundingRect().adjusted(-frameMargin, -frameMargin, frameMargin, frameMargin);
}

QPointF cornerPoint(const Annotation& a)
{
    // The corner is taken on the unturned frame and turned afterwards; the buttons hung on it
    // therefore follow the corner but stay upright themselves.
    const QRectF f = frameRect(a);
    return rotated(QPointF(f.x() + f.width(), f.y() + f.height()), a);
}

// Decides both whether the eight anchors are drawn and whether they can be hit. A new resizable
// annotation type has to be added here to get either.
bool isResizable(const Annotation& a)
{
    return dynamic_cast<const RectAnnotation*>(&a) || dynamic_cast<const EllipseAnnotation*>(&a)
        || dynamic_cast<const SpotlightAnnotation*>(&a) || dynamic_cast<const MosaicAnnotation*>(&a)
        || dynamic_cast<const MagnifierAnnotation*>(&a) || dynamic_cast<const ImageAnnotation*>(&a)
        || dynamic_cast<const EmojiAnnotation*>(&a);
}

// Anchor names are visual, so the top ones use maxY. Anchors sit on boundingRect itself, not on
// the frame, which lies frameMargin further out.
QPointF anchorPosition(const Annotation& a, ResizeAnchor anchor)
{
    const QRectF r = a.boundingRect();
    const double minX = r.x();
    const double maxX = r.x() + r.width();
    const double minY = r.y();
    const double maxY = r.y() + r.height();
    const double midX = r.x() + r.width() / 2;
    const double midY = r.y() + r.height() / 2;
    QPointF p;
    switch (anchor) {
    case ResizeAnchor::topLeft:
        p = QPointF(minX, maxY);
        break;
    case ResizeAnchor::top:
        p = QPointF(midX, maxY);
        break;
    case ResizeAnchor::topRight:
        p = QPointF(maxX, maxY);
        break;
    case ResizeAnchor::right:
        p = QPointF(maxX, midY);
        break;
    case ResizeAnchor::bottomRight:
        p = QPointF(maxX, minY);
        break;
    case ResizeAnchor::bottom:
        p = QPointF(midX, minY);
        break;
    case ResizeAnchor::bottomLeft:
        p = QPointF(minX, minY);
        break;
    case ResizeAnchor::left:
        p = QPointF(minX, midY);
        break;
    }
    return rotated(p, a);
}

// Sits 22 above the frame, hence 28 above boundingRect, measured before turning, so the handle
// swings round with the annotation.
QPointF rotationHandleCenter(const Annotation& a)
{
    const QRectF f = frameRect(a);
    return rotated(QPointF(f.x() + f.width() / 2, f.y() + f.height() + rotationHandleDistance), a);
}

// Starts 2 above the frame to leave a small gap. The line to the handle's centre is 20 long, and
// the handle's disc, of radius 11, covers the last 11 of it.
QPointF rotationConnectorStart(const Annotation& a)
{
    const QRectF f = frameRect(a);
    return rotated(QPointF(f.x() + f.width() / 2, f.y() + f.height() + connectorStartDistance), a);
}

std::optional<QPointF> tipHandleCenter(const Annotation& a)
{
    const auto* badge = dynamic_cast<const NumberAnnotation*>(&a);
    if (!badge) {
        return std::nullopt;
    }
    // A badge without a tip still offers a handle, placed straight above it so that a tip can be
    // pulled out: with size 3 it sits 16 above the centre. The point is returned unturned, as are
    // the arrow, line, curve and magnifier points below.
    return badge->tip.value_or(QPointF(badge->center.x(), badge->center.y() + 4 * badge->size + 4));
}

std::optional<QPointF> textCalloutHandleCenter(const Annotation& a)
{
    const auto* text = dynamic_cast<const TextAnnotation*>(&a);
    if (!text || !text->hasCallout) {
        return std::nullopt;
    }
    const QRectF b = text->bodyRect();
    // Without a stored tip the handle waits 18 below the middle of the body. The offset is taken
    // from bodyRect, yet the turn is about the centre of boundingRect, like the other turned
    // points.
    return rotated(text->calloutTip.value_or(QPointF(b.x() + b.width() / 2, b.y() - calloutDefaultDistance)), a);
}

std::optional<QPointF> secondTextCalloutHandleCenter(const Annotation& a)
{
    const auto* text = dynamic_cast<const TextAnnotation*>(&a);
    if (!text || !text->hasCallout) {
        return std::nullopt;
    }
    const QRectF b = text->bodyRect();
    // The second tip's default is 18 to the left of the body at mid height, so the two handles
    // don't coincide while neither tip is set.
    return rotated(text->secondCalloutTip.value_or(QPointF(b.x() - calloutDefaultDistance, b.y() + b.height() / 2)), a);
}

std::optional<QPointF> arrowStartHandleCenter(const Annotation& a)
{
    if (const auto* arrow = dynamic_cast<const ArrowAnnotation*>(&a)) {
        return arrow->startPoint;
    }
    if (const auto* line = dynamic_cast<const LineAnnotation*>(&a)) {
        return line->startPoint;
    }
    return std::nullopt;
}

std::optional<QPointF> arrowEndHandleCenter(const Annotation& a)
{
    if (const auto* arrow = dynamic_cast<const ArrowAnnotation*>(&a)) {
        return arrow->endPoint;
    }
    if (const auto* line = dynamic_cast<const LineAnnotation*>(&a)) {
        return line->endPoint;
    }
    return std::nullopt;
}

std::optional<QPointF> curveHandleCenter(const Annotation& a)
{
    if (const auto* arrow = dynamic_cast<const ArrowAnnotation*>(&a)) {
        // A straight arrow shows the handle at its midpoint, where dragging can start a curve.
        return arrow->controlPoint.value_or((arrow->startPoint + arrow->endPoint) / 2);
    }
    if (const auto* badge = dynamic_cast<const NumberAnnotation*>(&a)) {
        if (badge->controlPoint) {
            return badge->controlPoint;
        }
        // An unbent badge gets a curve handle only once its tip is at least 20 units from the
        // centre; closer in, it would crowd the tip handle. With no tip there is no curve handle,
        // even though tipHandleCenter still offers its default.
        if (badge->tip && QLineF(*badge->tip, badge->center).length() >= 20 * badge->unit()) {
            return (badge->center + *badge->tip) / 2;
        }
    }
    return std::nullopt;
}

std::optional<QPointF> magnifierSourceHandleCenter(const Annotation& a)
{
    if (const auto* magnifier = dynamic_cast<const MagnifierAnnotation*>(&a)) {
        // With no separate source the handle falls on the lens centre.
        return magnifier->sourceCenter.value_or(magnifier->center);
    }
    return std::nullopt;
}

QRectF deleteButtonRect(const Annotation& a)
{
    const QPointF k = cornerPoint(a);
    // The rect spans from 22 below the corner up to the corner's own height, 4 to its right.
    return QRectF(k.x() + 4, k.y() - 22, 22, 22);
}

std::optional<QRectF> editButtonRect(const Annotation& a)
{
    if (!dynamic_cast<const TextAnnotation*>(&a)) {
        return std::nullopt;
    }
    const QPointF k = cornerPoint(a);
    // Ends 26 below the corner, which leaves a gap of 4 under the delete button.
    return QRectF(k.x() + 4, k.y() - 48, 22, 22);
}

std::optional<std::pair<QRectF, QRectF>> numberButtonRects(const Annotation& a)
{
    const auto* badge = dynamic_cast<const NumberAnnotation*>(&a);
    if (!badge) {
        return std::nullopt;
    }
    const QPointF c = badge->center;
    // With y up this is the lower edge of the buttons. Being 20 high, they end 7 below the disc,
    // and their x offsets leave a gap of 4 between the pair.
    const double top = c.y() - badge->discRadius() - 27;
    return std::make_pair(QRectF(c.x() - 22, top, 20, 20), QRectF(c.x() + 2, top, 20, 20));
}

std::optional<std::pair<QRectF, QRectF>> zoomButtonRects(const Annotation& a)
{
    const auto* magnifier = dynamic_cast<const MagnifierAnnotation*>(&a);
    if (!magnifier) {
        return std::nullopt;
    }
    const QPointF c = magnifier->center;
    // Same layout as the badge's pair, but ending 9 below the lens.
    const double top = c.y() - magnifier->radius - 29;
    return std::make_pair(QRectF(c.x() - 22, top, 20, 20), QRectF(c.x() + 2, top, 20, 20));
}

// Goes by geometry alone: a minus or plus faded at its limit is still reported, so whoever carries
// out the action has to mind the range.
std::optional<SelectionAction> hitTestAction(const Annotation& a, QPointF p)
{
    if (deleteButtonRect(a).contains(p)) {
        return SelectionAction::deleteAnnotation;
    }
    if (const auto edit = editButtonRect(a); edit && edit->contains(p)) {
        return SelectionAction::editText;
    }
    if (const auto numbers = numberButtonRects(a)) {
        if (numbers->first.contains(p)) {
            return SelectionAction::numberDown;
        }
        if (numbers->second.contains(p)) {
            return SelectionAction::numberUp;
        }
    }
    if (const auto zoom = zoomButtonRects(a)) {
        if (zoom->first.contains(p)) {
            return SelectionAction::zoomOut;
        }
        if (zoom->second.contains(p)) {
            return SelectionAction::zoomIn;
        }
    }
    return std::nullopt;
}

// The first match wins, so the order below settles overlaps. The radii mostly exceed the drawn
// discs, giving the pointer some slack: an anchor is drawn with radius 5 but caught within 9.
std::optional<HandleDragState::Kind> hitTestHandle(const Annotation& a, QPointF p)
{
    using Kind = HandleDragState::Kind;
    using Tag = HandleDragState::KindTag;
    const auto within
        = [p](const std::optional<QPointF>& c, double radius) { return c && QLineF(*c, p).length() <= radius; };
    if (within(magnifierSourceHandleCenter(a), 12)) {
        return Kind::of(Tag::magnifierSource);
    }
    if (isResizable(a)) {
        // On a very small annotation several anchors can be in reach, and the earliest in
        // allResizeAnchors is taken.
        for (const ResizeAnchor anchor : allResizeAnchors) {
            if (within(anchorPosition(a, anchor), 9)) {
                return Kind::resize(anchor);
            }
        }
    }
    if (a.supportsRotation() && within(rotationHandleCenter(a), 13)) {
        return Kind::of(Tag::rotate);
    }
    if (within(tipHandleCenter(a), 11)) {
        return Kind::of(Tag::tip);
    }
    if (within(textCalloutHandleCenter(a), 10.5)) {
        return Kind::of(Tag::textCalloutTip);
    }
    if (within(secondTextCalloutHandleCenter(a), 10.5)) {
        return Kind::of(Tag::secondTextCalloutTip);
    }
    // The end is tested before the start, so an arrow of zero length is grabbed by its end.
    if (within(arrowEndHandleCenter(a), 10)) {
        return Kind::of(Tag::arrowEnd);
    }
    if (within(arrowStartHandleCenter(a), 10)) {
        return Kind::of(Tag::arrowStart);
    }
    // Tested last, so the ends win on short arrows: on one 16 long, the midpoint is 8 from each
    // end and yields arrowEnd.
    if (within(curveHandleCenter(a), 11)) {
        return Kind::of(Tag::curve);
    }
    return std::nullopt;
}

QRectF selectionBounds(const Annotation& a)
{
    QRectF r = a.boundingRect();
    if (const auto* line = dynamic_cast<const LineAnnotation*>(&a)) {
        // A line's stroke reaches half its width beyond its points. Without this a horizontal line
        // could have a box of no height.
        const double grow = line->lineWidth / 2;
        return r.adjusted(-grow, -grow, grow, grow);
    }
    if (!a.supportsRotation() || a.rotation() == 0) {
        return r;
    }
    QTransform turn;
    const QPointF c = center(r);
    // QTransform applies the latest call to the points first: move the centre to the origin, turn,
    // move back. A 100 by 20 rect at the origin, turned a quarter, becomes 20 by 100, from (40,
    // -40) to (60, 60).
    turn.translate(c.x(), c.y());
    turn.rotateRadians(a.rotation());
    turn.translate(-c.x(), -c.y());
    return turn.map(QPolygonF(r)).boundingRect();
}

void drawOutline(const Annotation& a, QPainter& painter)
{
    painter.save();
    if (a.supportsRotation() && a.rotation() != 0) {
        const QPointF c = center(a.boundingRect());
        painter.translate(c);
        // QPainter wants degrees while rotation() is in radians. Turning the painter, rather than
        // the corners, lets drawRect draw the tilted frame.
        painter.rotate(a.rotation() * 180.0 / M_PI);
        painter.translate(-c);
    }
    QPen pen(EditCanvasView::selectionOutlineColor(), 1);
    // Dash lengths count in pen widths; at width 1 they are 4 on and 3 off.
    pen.setDashPattern({ 4, 3 });
    pen.setDashOffset(0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frameRect(a));
    painter.restore();
}

// Paints from back to front, starting with the outline. Handle centres arrive already turned and
// the painter itself isn't, so glyphs stay upright on a tilted annotation.
void drawHandles(const Annotation& a, QPainter& painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    drawOutline(a, painter);
    if (isResizable(a)) {
        for (const ResizeAnchor anchor : allResizeAnchors) {
            drawHandleDisc(painter, anchorPosition(a, anchor), 10);
        }
    }
    if (a.supportsRotation()) {
        QPen connector(withAlpha(Qt::white, 0.6), 1);
        connector.setDashPattern({ 3, 3 });
        painter.setPen(connector);
        painter.drawLine(rotationConnectorStart(a), rotationHandleCenter(a));
        // Painted after the connector so that the disc hides the line's inner end.
        drawDisc(painter, rotationHandleCenter(a), 22, QColor::fromRgbF(0.12f, 0.12f, 0.12f, 0.94f), accentGreen());
        CanvasGlyphs::draw(painter, CanvasGlyph::rotate, rotationHandleCenter(a), 10, 1);
    }
    if (const auto c = curveHandleCenter(a)) {
        drawHandleDisc(painter, *c, 14);
    }
    if (const auto c = tipHandleCenter(a)) {
        drawHandleDisc(painter, *c, 14);
    }
    if (const auto* text = dynamic_cast<const TextAnnotation*>(&a)) {
        const QColor ring = withAlpha(Qt::white, 0.95);
        if (const auto c = textCalloutHandleCenter(a)) {
            drawDisc(painter, *c, 13, text->color, ring);
        }
        if (const auto c = secondTextCalloutHandleCenter(a)) {
            // An active second tip looks like the first, in the text's colour. An inactive one is
            // a green disc with a plus, marking a place from which a tip can be added.
            if (text->isActiveTip(text->secondCalloutTip)) {
                drawDisc(painter, *c, 13, text->color, ring);
            } else {
                drawDisc(painter, *c, 13, accentGreen(), ring);
                CanvasGlyphs::draw(painter, CanvasGlyph::plus, *c, 8, 1);
            }
        }
    }
    if (const auto c = magnifierSourceHandleCenter(a)) {
        drawHandleDisc(painter, *c, 14);
    }
    if (const auto c = arrowStartHandleCenter(a)) {
        drawHandleDisc(painter, *c, 12);
    }
    if (const auto c = arrowEndHandleCenter(a)) {
        drawHandleDisc(painter, *c, 12);
    }
    drawButton(painter, deleteButtonRect(a), CanvasGlyph::xmark, 9, 1);
    if (const auto edit = editButtonRect(a)) {
        drawButton(painter, *edit, CanvasGlyph::pencil, 10, 1);
    }
    if (const auto numbers = numberButtonRects(a)) {
        // numberButtonRects returns a value only for a NumberAnnotation, which is what makes this
        // static_cast valid; the magnifier cast below relies on zoomButtonRects in the same way.
        const auto* badge = static_cast<const NumberAnnotation*>(&a);
        drawButton(painter, numbers->first, CanvasGlyph::minus, 9, badge->number >= 2 ? 1 : 0.4);
        drawButton(painter, numbers->second, CanvasGlyph::plus, 9, 1);
    }
    if (const auto zoom = zoomButtonRects(a)) {
        const auto* magnifier = static_cast<const MagnifierAnnotation*>(&a);
        // Minus fades at a zoom of 1 or less and plus at 6 or more; in between both are at full
        // strength.
        drawButton(painter, zoom->first, CanvasGlyph::minus, 9, magnifier->zoom > 1 ? 1 : 0.4);
        drawButton(painter, zoom->second, CanvasGlyph::plus, 9, magnifier->zoom < 6 ? 1 : 0.4);
    }
    painter.restore();
}

} // namespace SelectionChrome
