/*
 * Checks rectangle and ellipse annotations, with an arrow as the shape that ignores most edits.
 * Each shape is built with a fixed seed for its hand-drawn wobble, rendered to an image and probed
 * at single points, and the same geometry is then asked through containsPoint, so drawing and hit
 * testing are held to the same outline. Exact comparison is used where a colour is laid on
 * opaquely, and a tolerant one where blending or a wobbling edge is involved. Edits return new
 * values behind base pointers, so the tests cast back to the concrete type to read fields.
 */
#include "Editor/Annotations/ArrowAnnotation.h"
#include "Editor/Annotations/EllipseAnnotation.h"
#include "Editor/Annotations/RectAnnotation.h"

#include "support/editor/AnnotationRendering.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace AnnotationRendering;

namespace {

RectAnnotation rectangle(QRectF r, double width, ShapeFillMode fill = ShapeFillMode::none,
    ShapeStrokeStyle stroke = ShapeStrokeStyle::standard, double rotation = 0)
{
    // The seed is fixed so that hand-drawn outlines come out the same on each run. The rough style
    // also depends on the rect and the line width, which is why it is made from the same arguments
    // as the shape.
    return RectAnnotation(r, red, width, fill, stroke, RoughShapeStyle::make(1234, r, width), rotation);
}

EllipseAnnotation ellipse(QRectF r, double width, ShapeFillMode fill = ShapeFillMode::none,
    ShapeStrokeStyle stroke = ShapeStrokeStyle::standard)
{
    return EllipseAnnotation(r, red, width, fill, stroke, RoughShapeStyle::make(1234, r, width));
}

} // namespace

// Pixels: outline, interior and outside, for every fill mode and stroke
// style. The rect sits low on the surface so a drawing that is not flipped to
// y-up lands elsewhere.
TEST(RectAnnotation, DrawsOutlineAndFillWhereTheyBelong)
{
    const QRectF r(40, 20, 100, 60);
    for (const auto stroke : allCases<ShapeStrokeStyle>()) {
        for (const auto fill : allCases<ShapeFillMode>()) {
            SCOPED_TRACE((rawValue(stroke) + u' ' + rawValue(fill)).toStdString());
            const QImage image = render(rectangle(r, 6, fill, stroke));
            // Probes lie 2 inside the edge of a 6 wide line, which leaves room for the hand-drawn
            // outline to wobble and still cover them.
            EXPECT_TRUE(near(at(image, { 40 + 2, 50 }), red)) << "left edge";
            EXPECT_TRUE(near(at(image, { 90, 20 + 2 }), red)) << "bottom edge";
            // Without the flip, y 20 to 80 would land on 120 to 180, so with a fill this point
            // would be coloured. The bottom edge probe at y = 22 catches the same mistake when
            // there is no fill.
            EXPECT_EQ(at(image, { 90, 150 }), white) << "mirror image above";
            EXPECT_EQ(at(image, { 20, 50 }), white) << "outside";
            const QColor inside = at(image, { 90, 50 });
            switch (fill) {
            case ShapeFillMode::none:
                EXPECT_EQ(inside, white);
                break;
            case ShapeFillMode::opaque:
                EXPECT_EQ(inside, red);
                break;
            case ShapeFillMode::translucent:
                // 148 is 0.58 x 255, so the translucent fill lays the colour on at 0.42 over
                // white.
                EXPECT_TRUE(near(inside, QColor(255, 148, 148))) << inside.name().toStdString();
                break;
            }
        }
    }
}

TEST(RectAnnotation, FillAlphaReplacesTheColoursOwnAlpha)
{
    QColor halfRed = red;
    halfRed.setAlphaF(0.5);
    const QRectF r(40, 20, 100, 60);
    RectAnnotation translucent(
        r, halfRed, 2, ShapeFillMode::translucent, ShapeStrokeStyle::standard, RoughShapeStyle::make(1, r, 2));
    // The same result as for fully opaque red. If the colour's 0.5 were multiplied in, the fill
    // would have alpha 0.21 and the pixel would be near (255, 201, 201).
    EXPECT_TRUE(near(at(render(translucent), { 90, 50 }), QColor(255, 148, 148)));
    const auto opaque = translucent.withShapeFillMode(ShapeFillMode::opaque);
    EXPECT_EQ(at(render(*opaque), { 90, 50 }), red);
}

TEST(RectAnnotation, RotatedRectDrawsAndHitsTurned)
{
    // A 100 x 20 bar centred at (100, 60), turned a quarter: it stands upright.
    const QRectF r(50, 50, 100, 20);
    const RectAnnotation bar = rectangle(r, 2, ShapeFillMode::opaque, ShapeStrokeStyle::standard, M_PI / 2);
    const QImage image = render(bar);
    // Turned about its centre, the bar covers x 90 to 110 and y 10 to 110. So (100, 100) is
    // covered only after the turn and (140, 60) only before it.
    EXPECT_EQ(at(image, { 100, 100 }), red);
    EXPECT_EQ(at(image, { 140, 60 }), white);
    EXPECT_TRUE(bar.containsPoint({ 100, 100 }));
    EXPECT_FALSE(bar.containsPoint({ 140, 60 }));
    // The bounds stay those of the unturned rect; a caller that needs the turned extent has to
    // apply the rotation itself.
    EXPECT_EQ(bar.boundingRect(), r);
}

TEST(RectAnnotation, HitTestBandAndFill)
{
    struct Case {
        double lineWidth;
        ShapeFillMode fill;
        ShapeStrokeStyle stroke;
        QPointF point;
        bool hit;
    };
    const QRectF r(0, 0, 100, 100);
    // The outline is hit within max(4, lineWidth / 2 + 2) on both sides of the rect's edge. Width
    // 1 gives 2.5 and is raised to 4, width 4 gives exactly 4, and width 10 gives 7. The interior
    // counts only when there is a fill, translucent or opaque alike.
    const Case cases[] = {
        { 4, ShapeFillMode::none, ShapeStrokeStyle::standard, { 3, 50 }, true },
        { 4, ShapeFillMode::none, ShapeStrokeStyle::standard, { 5, 50 }, false },
        { 4, ShapeFillMode::none, ShapeStrokeStyle::standard, { -3.9, 50 }, true },
        { 1, ShapeFillMode::none, ShapeStrokeStyle::standard, { 3.9, 50 }, true },
        { 1, ShapeFillMode::none, ShapeStrokeStyle::standard, { 4.1, 50 }, false },
        { 10, ShapeFillMode::none, ShapeStrokeStyle::standard, { 6.9, 50 }, true },
        { 10, ShapeFillMode::none, ShapeStrokeStyle::standard, { 7.1, 50 }, false },
        { 4, ShapeFillMode::opaque, ShapeStrokeStyle::standard, { 50, 50 }, true },
        { 4, ShapeFillMode::translucent, ShapeStrokeStyle::standard, { 50, 50 }, true },
        { 4, ShapeFillMode::none, ShapeStrokeStyle::standard, { 50, 50 }, false },
        // Rounded and hand-drawn test against the rounded rect (R = 12): its exact
        // corner lies about 5 from the outline.
        { 2, ShapeFillMode::opaque, ShapeStrokeStyle::rounded, { 0, 0 }, false },
        { 2, ShapeFillMode::opaque, ShapeStrokeStyle::handDrawn, { 0, 0 }, false },
        { 2, ShapeFillMode::opaque, ShapeStrokeStyle::standard, { 0, 0 }, true },
        { 2, ShapeFillMode::none, ShapeStrokeStyle::handDrawn, { 2, 50 }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lineWidth << ' ' << c.point.x() << ',' << c.point.y());
        EXPECT_EQ(rectangle(r, c.lineWidth, c.fill, c.stroke).containsPoint(c.point), c.hit);
    }
}

TEST(RectAnnotation, ZeroWidthHandDrawnRectDrawsNothing)
{
    // With no width there is no outline to follow, and the opaque fill must not leave a trace
    // either. The whole image is compared, so a single stray pixel fails the test.
    const QImage image
        = render(rectangle(QRectF(50, 20, 0, 80), 6, ShapeFillMode::opaque, ShapeStrokeStyle::handDrawn));
    const QImage blank = render({}, 200, 200);
    EXPECT_EQ(image, blank);
}

TEST(RectAnnotation, EditsAndMoves)
{
    const QRectF r(0, 0, 300, 200);
    const RectAnnotation original(
        r, red, 2, ShapeFillMode::none, ShapeStrokeStyle::handDrawn, RoughShapeStyle::make(777, r, 2), 0.5);
    EXPECT_DOUBLE_EQ(original.roughStyle.roughness, 0.2);

    const auto wider = std::dynamic_pointer_cast<const RectAnnotation>(original.withLineWidth(10));
    ASSERT_TRUE(wider);
    EXPECT_EQ(wider->lineWidth, 10);
    // A new line width recomputes the roughness, here from 0.2 to 0.4, but must carry the seed
    // over. A fresh seed would make the outline jump to another shape while the user changes the
    // width.
    EXPECT_EQ(wider->roughStyle.seed, 777u) << "the wobble keeps its character";
    EXPECT_DOUBLE_EQ(wider->roughStyle.roughness, 0.4);

    // The standard style does not show the wobble, yet the value must still carry it. Equality
    // covers seed and roughness, so the round trip fails if either is dropped or made anew.
    const auto standard = original.withShapeStrokeStyle(ShapeStrokeStyle::standard);
    const auto back = standard->withShapeStrokeStyle(ShapeStrokeStyle::handDrawn);
    EXPECT_TRUE(*back == original) << "switching the stroke style keeps seed and roughness";
    EXPECT_FALSE(*standard == original);

    // A move shifts only the rect. Rough style and rotation are kept, because a roughness or seed
    // made anew would change the outline during a drag.
    const auto moved = std::dynamic_pointer_cast<const RectAnnotation>(original.translated({ 5, -3 }));
    EXPECT_EQ(moved->rect, QRectF(5, -3, 300, 200));
    EXPECT_EQ(moved->roughStyle, original.roughStyle);
    EXPECT_EQ(moved->rotation(), 0.5);
    EXPECT_EQ(original.rect, r) << "the original value is untouched";

    const auto turned = original.withRotation(1.25);
    EXPECT_EQ(turned->rotation(), 1.25);
    EXPECT_TRUE(*original.withFontSize(40) == original);
    const auto blue = std::dynamic_pointer_cast<const RectAnnotation>(original.withColor(Qt::blue));
    EXPECT_EQ(blue->color, QColor(Qt::blue));
    EXPECT_EQ(
        std::dynamic_pointer_cast<const RectAnnotation>(original.withShapeFillMode(ShapeFillMode::opaque))->fillMode,
        ShapeFillMode::opaque);
}

TEST(RectAnnotation, ValueEqualityIsByTypeAndFields)
{
    const QRectF r(1, 2, 30, 40);
    const RoughShapeStyle rough = RoughShapeStyle::make(5, r, 3);
    const RectAnnotation a(r, red, 3, ShapeFillMode::none, ShapeStrokeStyle::rounded, rough);
    const RectAnnotation same(r, red, 3, ShapeFillMode::none, ShapeStrokeStyle::rounded, rough);
    const EllipseAnnotation oval(r, red, 3, ShapeFillMode::none, ShapeStrokeStyle::rounded, rough);
    EXPECT_TRUE(a == same);
    // Both shapes hold the same field values, so only the type can tell them apart. Casting to the
    // base makes the comparison go through the general operator.
    EXPECT_FALSE(static_cast<const Annotation&>(a) == static_cast<const Annotation&>(oval));
    // The seed takes part in equality although the rounded style draws no wobble, since a later
    // switch to hand-drawn would show the difference.
    RoughShapeStyle reseeded = rough;
    reseeded.seed = 6;
    EXPECT_FALSE(a == RectAnnotation(r, red, 3, ShapeFillMode::none, ShapeStrokeStyle::rounded, reseeded));
    EXPECT_FALSE(a == RectAnnotation(r, Qt::blue, 3, ShapeFillMode::none, ShapeStrokeStyle::rounded, rough));
}

TEST(EllipseAnnotation, DrawsOutlineAndFillWhereTheyBelong)
{
    const QRectF r(40, 20, 120, 60); // centre (100, 50)
    for (const auto stroke : allCases<ShapeStrokeStyle>()) {
        for (const auto fill : allCases<ShapeFillMode>()) {
            SCOPED_TRACE((rawValue(stroke) + u' ' + rawValue(fill)).toStdString());
            const QImage image = render(ellipse(r, 6, fill, stroke));
            EXPECT_TRUE(near(at(image, { 40 + 2, 50 }), red)) << "left of the ellipse";
            EXPECT_TRUE(near(at(image, { 100, 20 + 2 }), red)) << "bottom of the ellipse";
            // Relative to the half axes 60 and 30, this point is (56 / 60)² + (26 / 30)², about
            // 1.62, and anything above 1 is outside. A shape drawn as a rect would colour it.
            EXPECT_EQ(at(image, { 44, 24 }), white) << "the rect's corner is outside the ellipse";
            EXPECT_EQ(at(image, { 100, 150 }), white) << "mirror image above";
            const QColor inside = at(image, { 100, 50 });
            if (fill == ShapeFillMode::none) {
                EXPECT_EQ(inside, white);
            } else if (fill == ShapeFillMode::opaque) {
                EXPECT_EQ(inside, red);
            } else {
                EXPECT_TRUE(near(inside, QColor(255, 148, 148)));
            }
        }
    }
}

TEST(EllipseAnnotation, RoundedIsStandardAndHitFollowsTheEllipse)
{
    const QRectF r(40, 20, 120, 60);
    // An ellipse has no corners to round, so the two styles have to agree in each pixel.
    EXPECT_EQ(render(ellipse(r, 4, ShapeFillMode::opaque, ShapeStrokeStyle::rounded)),
        render(ellipse(r, 4, ShapeFillMode::opaque, ShapeStrokeStyle::standard)));
    for (const auto stroke : allCases<ShapeStrokeStyle>()) {
        const EllipseAnnotation outline = ellipse(r, 4, ShapeFillMode::none, stroke);
        // The left end of the ellipse is at x = 40, so 42 is within the reach of 4. The same x at
        // y = 22 is close to the rect's corner but far from the curve.
        EXPECT_TRUE(outline.containsPoint({ 42, 50 }));
        EXPECT_FALSE(outline.containsPoint({ 100, 50 }));
        EXPECT_FALSE(outline.containsPoint({ 42, 22 })) << "corner of the rect";
        EXPECT_TRUE(ellipse(r, 4, ShapeFillMode::translucent, stroke).containsPoint({ 100, 50 }));
    }
    const EllipseAnnotation turned(
        r, red, 4, ShapeFillMode::opaque, ShapeStrokeStyle::standard, RoughShapeStyle::make(1, r, 4), M_PI / 2);
    // After a quarter turn about (100, 50) the ellipse covers x 70 to 130 and y -10 to 110. The
    // first point was above it before the turn, and the second was inside it.
    EXPECT_TRUE(turned.containsPoint({ 100, 100 }));
    EXPECT_FALSE(turned.containsPoint({ 150, 50 }));
    EXPECT_EQ(at(render(turned), { 100, 100 }), red);
    EXPECT_EQ(at(render(turned), { 150, 50 }), white);
}

TEST(Annotation, RecolouringAMixedSelectionChangesOnlyWhatHasAColour)
{
    const QRectF r(0, 0, 10, 10);
    // Held as base pointers, as a selection of different kinds would be, so the calls below are
    // made without knowing the concrete type.
    const AnnotationPtr rect = std::make_shared<RectAnnotation>(rectangle(r, 2));
    const AnnotationPtr arrow
        = std::make_shared<ArrowAnnotation>(QPointF(0, 0), QPointF(50, 0), red, 4, ArrowStyle::line);
    const auto recolouredRect = std::dynamic_pointer_cast<const RectAnnotation>(rect->withColor(Qt::blue));
    EXPECT_EQ(recolouredRect->color, QColor(Qt::blue));
    // Edits that do not apply return equal copies.
    EXPECT_TRUE(*arrow->withShapeFillMode(ShapeFillMode::opaque) == *arrow);
    // A caller can thus apply one edit to a whole selection without asking each type what it
    // supports. For an arrow this includes rotation.
    EXPECT_TRUE(*arrow->withShapeStrokeStyle(ShapeStrokeStyle::handDrawn) == *arrow);
    EXPECT_TRUE(*arrow->withFontSize(50) == *arrow);
    EXPECT_TRUE(*arrow->withRotation(1) == *arrow);
}
