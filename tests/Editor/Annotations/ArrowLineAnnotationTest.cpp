/*
 * Checks arrows and lines by comparing computed geometry, rendered pixels and hit tests for the
 * same shapes. Tapered arrows are measured through arrowGeometry(), the other styles through
 * strokedMetrics() and the spine that insetSpineEndpoints() shortens to make room for the heads.
 * Most pixel probes sit just inside or just outside an edge, so changing a proportion means
 * working out the probe points again. Shapes drawn low on the surface are also probed at the
 * mirrored height, which catches a picture drawn upside down.
 */
#include "Editor/Annotations/ArrowAnnotation.h"
#include "Editor/Annotations/LineAnnotation.h"

#include "support/editor/AnnotationRendering.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace AnnotationRendering;

namespace {

// Fixes the colour to red so the pixel checks can compare against one value; leaving out the
// control point gives a straight arrow.
ArrowAnnotation arrow(
    QPointF from, QPointF to, double width, ArrowStyle style, std::optional<QPointF> control = std::nullopt)
{
    return ArrowAnnotation(from, to, red, width, style, control);
}

} // namespace

TEST(ArrowAnnotation, TaperedGeometry)
{
    struct Case {
        double length;
        double L, W, A, B, notch;
    };
    // At width 4 the head is 26 long. An arrow of length 13 has room for half of that, so each
    // measure is multiplied by 13 / 26: width 30 becomes 15 and notch 3.64 becomes 1.82.
    const Case cases[] = {
        { 200, 26, 30, 5.6, 1, 3.64 }, { 13, 13, 15, 2.8, 0.5, 1.82 }, // shorter than its head: everything scales down
    };
    for (const auto& c : cases) {
        const auto g = arrow({ 10, 10 }, { 10 + c.length, 10 }, 4, ArrowStyle::tapered).arrowGeometry();
        // Geometry is optional, so it has to be present before the lines below dereference it.
        ASSERT_TRUE(g);
        EXPECT_NEAR(g->headLength, c.L, 1e-9);
        EXPECT_NEAR(g->headWidth, c.W, 1e-9);
        EXPECT_NEAR(g->neckHalfWidth, c.A, 1e-9);
        EXPECT_NEAR(g->tailHalfWidth, c.B, 1e-9);
        EXPECT_NEAR(g->notchDepth, c.notch, 1e-9);
    }
    const ArrowAnnotation long200 = arrow({ 10, 10 }, { 210, 10 }, 4, ArrowStyle::tapered);
    // The padding of 15 is half the head width of 30: x starts at 10 - 15 = -5 and the width is
    // 200 + 2 * 15 = 230.
    EXPECT_EQ(long200.boundingRect(), QRectF(-5, -5, 230, 30)) << "15 beyond start and end on every side";
    // Equal endpoints give no direction, so there is no geometry and the bounds shrink to the bare
    // point without padding.
    EXPECT_FALSE(arrow({ 5, 5 }, { 5, 5 }, 4, ArrowStyle::tapered).arrowGeometry());
    EXPECT_EQ(arrow({ 5, 5 }, { 5, 5 }, 4, ArrowStyle::tapered).boundingRect(), QRectF(5, 5, 0, 0));
}

TEST(ArrowAnnotation, TaperedArrowDrawsShaftAndNotchedHead)
{
    // Horizontal, low on the surface: tip at x 180, head base at 154, neck at 157.64.
    const ArrowAnnotation a = arrow({ 20, 50 }, { 180, 50 }, 4, ArrowStyle::tapered);
    const QImage image = render(a);
    EXPECT_EQ(at(image, { 60, 50 }), red) << "shaft";
    EXPECT_EQ(at(image, { 170, 50 }), red) << "head";
    // The head narrows from 15 off the axis at x 154 to 0 at x 180. At x 156 it still reaches
    // about 13.8, so an offset of 12 is painted and 18 is not.
    EXPECT_EQ(at(image, { 156, 62 }), red) << "head corner reaches out 15";
    EXPECT_EQ(at(image, { 156, 68 }), white);
    EXPECT_EQ(at(image, { 100, 56 }), white) << "the shaft is thin";
    EXPECT_EQ(at(image, { 100, 150 }), white) << "mirror image above";
    EXPECT_EQ(at(image, { 10, 50 }), white) << "nothing behind the tail";
    EXPECT_EQ(at(image, { 185, 50 }), white) << "nothing beyond the tip";

    EXPECT_TRUE(a.containsPoint({ 100, 50 }));
    EXPECT_TRUE(a.containsPoint({ 100, 53.5 })) << "3 beyond the shaft's edge";
    EXPECT_FALSE(a.containsPoint({ 100, 58 }));
    // The corner lies at (154, 65), so this point is outside the painted head and hits only
    // through the tolerance; the next one is about 7 away from the corner and misses.
    EXPECT_TRUE(a.containsPoint({ 155, 66 })) << "3 beyond the head corner";
    EXPECT_FALSE(a.containsPoint({ 155, 72 }));
}

TEST(ArrowAnnotation, CurvedTaperedArrowFollowsItsControlPoint)
{
    const ArrowAnnotation curved = arrow({ 20, 40 }, { 180, 40 }, 4, ArrowStyle::tapered, QPointF(100, 160));
    const QImage image = render(curved);
    // The shaft bends toward the control point: the curve's middle is at (100, 100).
    EXPECT_EQ(at(image, { 100, 99 }), red);
    EXPECT_EQ(at(image, { 100, 40 }), white) << "not along the chord";
    EXPECT_TRUE(curved.containsPoint({ 100, 99 }));
    EXPECT_FALSE(curved.containsPoint({ 100, 40 }));
    // The head points along the curve's end direction, from the control point into the tip.
    const QPointF u = QPointF(80, -120) / std::hypot(80, -120);
    // The probe is about (177.2, 44.2). A head aimed along the chord would be only about 1.6 wide
    // to each side there and leave it white, so this tells the two directions apart.
    EXPECT_EQ(at(image, QPointF(180, 40) - 5 * u), red) << "head";

    // Control on the start: the tail's normal is zero and the shaft still draws.
    const ArrowAnnotation pinched = arrow({ 20, 40 }, { 180, 40 }, 4, ArrowStyle::tapered, QPointF(20, 40));
    // With the control point on the start, the quadratic curve runs along the chord, so both
    // probes stay at y 40.
    const QImage pinchedImage = render(pinched);
    EXPECT_EQ(at(pinchedImage, { 170, 40 }), red);
    EXPECT_EQ(at(pinchedImage, { 100, 40 }), red);
}

// A handle dropped on the tip would leave the head without a direction; the
// arrow stays a straight arrow that can be seen and selected.
TEST(ArrowAnnotation, ControlPointOnTheTipDrawsAndHitsAsAStraightArrow)
{
    const ArrowAnnotation dropped = arrow({ 20, 50 }, { 180, 50 }, 4, ArrowStyle::tapered, QPointF(180, 50));
    const ArrowAnnotation straight = arrow({ 20, 50 }, { 180, 50 }, 4, ArrowStyle::tapered);
    ASSERT_TRUE(dropped.arrowGeometry());
    // The control point is still set on the annotation, but the geometry reports a straight arrow,
    // and drawing, hit testing and bounds have to agree with that.
    EXPECT_FALSE(dropped.arrowGeometry()->curved);
    EXPECT_EQ(render(dropped), render(straight));
    EXPECT_EQ(at(render(dropped), { 100, 50 }), red);
    EXPECT_TRUE(dropped.containsPoint({ 100, 50 }));
    EXPECT_TRUE(dropped.containsPoint({ 170, 50 }));
    EXPECT_EQ(dropped.boundingRect(), straight.boundingRect());
}

TEST(ArrowAnnotation, StrokedMetricsAndSpine)
{
    struct Case {
        ArrowStyle style;
        double length;
        double headLength, headWidth, spineLength;
    };
    // The spine is the length minus the inset at each end that has a head: 100 - 16 = 84 for one
    // head, 20 - 2 * 6.8 = 6.4 for two. The dot at a tail takes nothing off the spine.
    const Case cases[] = {
        { ArrowStyle::line, 100, 16, 12, 84 }, { ArrowStyle::dotTail, 100, 16, 12, 84 },
        { ArrowStyle::doubleEnded, 20, 6.8, 12, 6.4 },
        { ArrowStyle::doubleEnded, 5, 4, 6, 1 }, // insets 4 + 4 shrink to 2 + 2
    };
    for (const auto& c : cases) {
        // Names the style and length of the row in a failure message, since the rows share the
        // same assertions.
        SCOPED_TRACE(rawValue(c.style).toStdString() + " " + std::to_string(c.length));
        const ArrowAnnotation a = arrow({ 10, 10 }, { 10 + c.length, 10 }, 4, c.style);
        const auto m = a.strokedMetrics();
        ASSERT_TRUE(m);
        EXPECT_NEAR(m->headLength, c.headLength, 1e-9);
        EXPECT_NEAR(m->headWidth, c.headWidth, 1e-9);
        const auto [s, e] = a.insetSpineEndpoints(*m);
        EXPECT_NEAR(e.x() - s.x(), c.spineLength, 1e-9);
    }
    const auto thin = arrow({ 0, 0 }, { 100, 0 }, 1, ArrowStyle::dotTail).strokedMetrics();
    EXPECT_EQ(thin->lineWidth, 1);
    EXPECT_EQ(thin->dotRadius, 4);
    // A tapered arrow has no stroked metrics, so callers have to test the optional before using
    // it.
    EXPECT_FALSE(arrow({ 0, 0 }, { 100, 0 }, 4, ArrowStyle::tapered).strokedMetrics());
}

TEST(ArrowAnnotation, StrokedStylesDrawTheirHeadsAndTails)
{
    // From (20, 50) to (180, 50), width 4: head 16 long and 12 wide.
    for (const ArrowStyle style : { ArrowStyle::line, ArrowStyle::doubleEnded, ArrowStyle::dotTail }) {
        SCOPED_TRACE(rawValue(style).toStdString());
        const ArrowAnnotation a = arrow({ 20, 50 }, { 180, 50 }, 4, style);
        const QImage image = render(a);
        EXPECT_EQ(at(image, { 100, 50 }), red) << "spine";
        // The spine reaches 2 to each side of y 50, so an offset of 4 is clear of it.
        EXPECT_EQ(at(image, { 100, 54 }), white);
        // The head runs from x 164 to 180 and is 6 * 14 / 16 = 5.25 wide to each side at x 166, so
        // 4.5 is inside but close enough to the edge to need a tolerant colour comparison.
        EXPECT_TRUE(near(at(image, { 166, 54.5 }), red)) << "end head is wider than the spine";
        EXPECT_EQ(at(image, { 100, 150 }), white) << "mirror image above";
        // Mirrors the end head probe, 14 in from the start, so only a style with a head there
        // paints it.
        const QColor besideStart = at(image, { 34, 54.5 });
        // Lies 2.5 behind the start, past half the line width of 2 but well within the dot.
        const QColor behindStart = at(image, { 17.5, 50 });
        switch (style) {
        case ArrowStyle::line:
            EXPECT_EQ(besideStart, white);
            EXPECT_EQ(behindStart, white);
            break;
        case ArrowStyle::doubleEnded:
            EXPECT_TRUE(near(besideStart, red));
            EXPECT_EQ(behindStart, white) << "the start head's tip is the start";
            break;
        // Only dotTail gets here, as the loop names three styles and the other two have their own
        // cases.
        default:
            EXPECT_EQ(besideStart, white);
            EXPECT_EQ(behindStart, red) << "dot of radius 6 around the start";
            break;
        }
    }
}

TEST(ArrowAnnotation, StrokedHitTests)
{
    struct Case {
        ArrowStyle style;
        double width;
        QPointF point;
        bool hit;
    };
    // At width 1 the dot has radius 4 and hits end between 7.5 and 8.5, so it is grown by about 4.
    // The spine band of 8 reaches 4 to each side, which puts the limit between 103.9 and 104.1.
    // Points 5 off the axis hit only where a head is: 14 from its tip a head reaches 5.25 to each
    // side.
    const Case cases[] = {
        { ArrowStyle::dotTail, 1, { 100 - 7.5, 100 }, true },
        { ArrowStyle::dotTail, 1, { 100 - 8.5, 100 }, false },
        { ArrowStyle::line, 4, { 150, 103.9 }, true }, // spine band max(4 + 4, 8) wide
        { ArrowStyle::line, 4, { 150, 104.1 }, false },
        { ArrowStyle::line, 4, { 186, 105 }, true }, // inside the end head, outside the spine's band
        { ArrowStyle::line, 4, { 92, 100 }, false },
        { ArrowStyle::doubleEnded, 4, { 100.5, 100 }, true },
        { ArrowStyle::doubleEnded, 4, { 114, 105 }, true }, // start head
        { ArrowStyle::line, 4, { 114, 105 }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << rawValue(c.style).toStdString() << ' ' << c.point.x() << ',' << c.point.y());
        EXPECT_EQ(arrow({ 100, 100 }, { 200, 100 }, c.width, c.style).containsPoint(c.point), c.hit);
    }
}

TEST(ArrowAnnotation, CurvedStrokedArrowBendsItsSpine)
{
    const ArrowAnnotation a = arrow({ 20, 40 }, { 180, 40 }, 4, ArrowStyle::line, QPointF(100, 160));
    const QImage image = render(a);
    // The spine is the quadratic curve from the start to the spine's end around the head.
    const auto [spineStart, spineEnd] = a.insetSpineEndpoints(*a.strokedMetrics());
    // These are the weights of a quadratic curve at its halfway parameter. The end is pulled back
    // from the tip to leave room for the head, so the middle is not exactly (100, 100).
    const QPointF middle = 0.25 * spineStart + 0.5 * QPointF(100, 160) + 0.25 * spineEnd;
    EXPECT_TRUE(near(at(image, middle), red));
    EXPECT_EQ(at(image, { 100, 40 }), white);
    EXPECT_TRUE(a.containsPoint(middle));
    EXPECT_FALSE(a.containsPoint({ 100, 40 }));
    // The box spans start, end and control point, padded by 9.5 on each side. It reaches past y
    // 160 although the curve itself only rises to about 100, so it is larger than what is painted.
    EXPECT_EQ(a.boundingRect(), QRectF(20 - 9.5, 40 - 9.5, 160 + 19, 120 + 19));
}

TEST(ArrowAnnotation, ZeroLengthStrokedArrowIsInvisibleAndUnhittable)
{
    for (const ArrowStyle style : { ArrowStyle::line, ArrowStyle::doubleEnded, ArrowStyle::dotTail }) {
        const ArrowAnnotation a = arrow({ 50, 50 }, { 50, 50 }, 4, style);
        // Compared with a render of no annotations, so a stray dot, cap or head would fail the
        // test.
        EXPECT_EQ(render(a), render({}, 200, 200));
        EXPECT_FALSE(a.containsPoint({ 50, 50 }));
        // Unlike the tapered style, the bounds keep half the line width of 4 on each side of the
        // point, even though nothing is drawn.
        EXPECT_EQ(a.boundingRect(), QRectF(48, 48, 4, 4));
    }
}

TEST(ArrowAnnotation, MovesAndEdits)
{
    const ArrowAnnotation a = arrow({ 0, 0 }, { 50, 10 }, 4, ArrowStyle::dotTail, QPointF(20, 30));
    // Edits return the base annotation pointer, so the cast is needed to reach the points. The
    // control point has to move along with both ends or the curve would change shape.
    const auto moved = std::dynamic_pointer_cast<const ArrowAnnotation>(a.translated({ 5, -2 }));
    EXPECT_EQ(moved->startPoint, QPointF(5, -2));
    EXPECT_EQ(moved->endPoint, QPointF(55, 8));
    EXPECT_EQ(moved->controlPoint, QPointF(25, 28));
    const auto straightMoved = std::dynamic_pointer_cast<const ArrowAnnotation>(
        arrow({ 0, 0 }, { 50, 10 }, 4, ArrowStyle::line).translated({ 1, 1 }));
    // Moving a straight arrow must not create a control point, as that could turn it into a curve.
    EXPECT_FALSE(straightMoved->controlPoint);

    EXPECT_EQ(std::dynamic_pointer_cast<const ArrowAnnotation>(a.withLineWidth(9))->lineWidth, 9);
    EXPECT_EQ(std::dynamic_pointer_cast<const ArrowAnnotation>(a.withColor(Qt::blue))->color, QColor(Qt::blue));
    // Arrows do not support rotation, so the request gives back an equal value.
    EXPECT_TRUE(*a.withRotation(1.0) == a);
    EXPECT_FALSE(a.supportsRotation());
    EXPECT_EQ(a.rotation(), 0);
    // The two differ only in the control point, so equality has to include it.
    EXPECT_FALSE(a == arrow({ 0, 0 }, { 50, 10 }, 4, ArrowStyle::dotTail));
    EXPECT_TRUE(a == arrow({ 0, 0 }, { 50, 10 }, 4, ArrowStyle::dotTail, QPointF(20, 30)));
}

TEST(LineAnnotation, DrawsAStraightSegment)
{
    const LineAnnotation line({ 20, 30 }, { 180, 30 }, red, 6);
    const QImage image = render(line);
    EXPECT_EQ(at(image, { 100, 30 }), red);
    // Width 6 paints 3 to each side of y 30, so an offset of 2 is red and 5 is white.
    EXPECT_EQ(at(image, { 100, 32 }), red);
    EXPECT_EQ(at(image, { 100, 35 }), white);
    EXPECT_EQ(at(image, { 100, 170 }), white) << "mirror image above";
    // A flat cap would stop at x 20; the round one has radius 3 and reaches back to x 17.
    EXPECT_EQ(at(image, { 18, 30 }), red) << "round cap";
}

TEST(LineAnnotation, HitBandBoundsAndRotation)
{
    const LineAnnotation thin({ 0, 0 }, { 100, 0 }, red, 1);
    // The line is painted only 0.5 to each side, but the hit band reaches about 4 so that a thin
    // line can still be picked.
    EXPECT_TRUE(thin.containsPoint({ 50, 3.5 }));
    EXPECT_FALSE(thin.containsPoint({ 50, 4.5 }));
    // The bounds are those of the two endpoints without padding for the stroke, so a horizontal
    // line has height 0.
    EXPECT_EQ(thin.boundingRect(), QRectF(0, 0, 100, 0));
    EXPECT_TRUE(thin.supportsRotation());
    EXPECT_EQ(thin.rotation(), 0);

    const LineAnnotation line({ 0, 0 }, { 10, 0 }, red, 2);
    // The turn is about the midpoint (5, 0): the start is 5 to its left and ends up 5 below it at
    // (5, -5). The comparisons allow a tolerance because the cosine of a quarter turn is not
    // exactly 0 in floating point.
    const auto turned = std::dynamic_pointer_cast<const LineAnnotation>(line.withRotation(M_PI / 2));
    EXPECT_NEAR(turned->startPoint.x(), 5, 1e-12);
    EXPECT_NEAR(turned->startPoint.y(), -5, 1e-12);
    EXPECT_NEAR(turned->endPoint.x(), 5, 1e-12);
    EXPECT_NEAR(turned->endPoint.y(), 5, 1e-12);
    // The turn is written into the endpoints, so reporting an angle as well would apply it twice
    // when drawing.
    EXPECT_EQ(turned->rotation(), 0) << "rotation is not stored";
    EXPECT_TRUE(*line.withRotation(0) == line);

    const auto moved = std::dynamic_pointer_cast<const LineAnnotation>(line.translated({ 3, 4 }));
    EXPECT_EQ(moved->startPoint, QPointF(3, 4));
    EXPECT_EQ(moved->endPoint, QPointF(13, 4));
    // A fill mode means nothing to a line, so the edit leaves it equal.
    EXPECT_TRUE(*line.withShapeFillMode(ShapeFillMode::opaque) == line);
    EXPECT_EQ(std::dynamic_pointer_cast<const LineAnnotation>(line.withLineWidth(7))->lineWidth, 7);
}
