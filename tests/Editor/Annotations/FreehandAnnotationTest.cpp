/*
 * Checks the two freehand strokes, pen and marker, from two sides: the pixels they leave in a
 * rendered image, and what hit tests, bounds and edits report. Most strokes are a straight
 * horizontal line built by one helper, so the expected pixels follow from the line width alone.
 * Coordinates are y-up, and some checks look at the mirrored height to catch a drawing that is not
 * flipped. Annotations act as immutable values: an edit returns a new object, which is compared
 * with the unchanged one.
 */
#include "Editor/Annotations/MarkerAnnotation.h"
#include "Editor/Annotations/PenAnnotation.h"
#include "Editor/Annotations/ShapeDrawing.h"

#include "support/editor/AnnotationRendering.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace AnnotationRendering;

namespace {

QPainterPath horizontal(double y = 40)
{
    return ShapeDrawing::smoothedPath({ { 20, y }, { 100, y }, { 180, y } });
}

} // namespace

TEST(PenAnnotation, DrawsItsStrokeInFullColour)
{
    const PenAnnotation pen(horizontal(), red, 6);
    const QImage image = render(pen);
    // The stroke is 6 wide about y = 40 and covers 37 to 43, so 42 is full colour and 45 is clear
    // even of antialiasing. The path starts at x = 20; only a cap reaching 3 further covers 18.
    EXPECT_EQ(at(image, { 100, 40 }), red);
    EXPECT_EQ(at(image, { 100, 42 }), red);
    EXPECT_EQ(at(image, { 100, 45 }), white);
    EXPECT_EQ(at(image, { 100, 160 }), white) << "mirror image above";
    EXPECT_EQ(at(image, { 18, 40 }), red) << "round cap";
    EXPECT_EQ(pen.boundingRect(), QRectF(17, 37, 166, 6));
}

TEST(FreehandAnnotation, HitBandsFollowTheDrawnWidth)
{
    struct Case {
        bool marker;
        double lineWidth;
        double inside, outside; // distances from the centre line
    };
    // The reach from the centre line is max(4, drawn width / 2 + 2), and a marker is drawn at 6
    // times its line width. Pen 1 gives 2.5 and is raised to 4; marker 5 gives 30 / 2 + 2 = 17.
    // Each row probes 0.1 to either side of the limit.
    const Case cases[] = {
        { false, 1, 3.9, 4.1 }, // pen: at least 4
        { false, 10, 6.9, 7.1 }, // pen: width / 2 + 2
        { true, 5, 16.9, 17.1 }, // marker: 30 wide, so 17
        { true, 0.5, 3.9, 4.1 }, // marker: 3 wide, still 4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.marker ? "marker " : "pen ") << c.lineWidth);
        std::unique_ptr<Annotation> a;
        if (c.marker) {
            a = std::make_unique<MarkerAnnotation>(horizontal(100), red, c.lineWidth);
        } else {
            a = std::make_unique<PenAnnotation>(horizontal(100), red, c.lineWidth);
        }
        EXPECT_TRUE(a->containsPoint({ 100, 100 + c.inside }));
        EXPECT_FALSE(a->containsPoint({ 100, 100 + c.outside }));
        EXPECT_TRUE(a->containsPoint({ 100, 100 - c.inside }));
    }
    const MarkerAnnotation marker(horizontal(), red, 5);
    EXPECT_EQ(marker.strokeWidth(), 30);
    EXPECT_EQ(marker.boundingRect(), QRectF(5, 25, 190, 30)) << "15 beyond the path's bounds";
}

TEST(MarkerAnnotation, DrawsAtAThirdOpacityWithAnOpaqueColour)
{
    QColor faint = red;
    faint.setAlphaF(0.2);
    const MarkerAnnotation marker(horizontal(), faint, 5);
    const QImage image = render(marker);
    // Red at 0.35 over white, the colour's own 0.2 replaced by 1.
    const QColor expected(255, 166, 166);
    // Green and blue keep 0.65 x 255, about 166. With the colour's own 0.2 multiplied in they
    // would stay near 237.
    EXPECT_TRUE(near(at(image, { 100, 40 }), expected)) << at(image, { 100, 40 }).name().toStdString();
    EXPECT_TRUE(near(at(image, { 100, 53 }), expected)) << "30 wide";
    EXPECT_EQ(at(image, { 100, 57 }), white);
    EXPECT_EQ(at(image, { 100, 160 }), white);
}

TEST(MarkerAnnotation, AStrokeCrossingItselfHasOneTintButTwoStrokesAddUp)
{
    // A loop that crosses itself at (100, 100).
    const QPainterPath loop = ShapeDrawing::smoothedPath(
        { { 40, 60 }, { 100, 100 }, { 160, 140 }, { 160, 60 }, { 100, 100 }, { 40, 140 } });
    const MarkerAnnotation self(loop, red, 2);
    const QImage once = render(self);
    // (130, 80) is the midpoint of the leg from (160, 60) to (100, 100), and smoothed paths run
    // through such midpoints.
    const QColor single = at(once, { 130, 80 }); // on one part of the stroke only
    ASSERT_TRUE(near(single, QColor(255, 166, 166)));
    EXPECT_TRUE(near(at(once, { 100, 100 }), single)) << "no darker where the stroke crosses itself";

    const MarkerAnnotation across(ShapeDrawing::smoothedPath({ { 20, 100 }, { 180, 100 } }), red, 2);
    const QImage twice = render({ &self, &across });
    // A second layer multiplies by 0.65 again: 166 drops to about 108, well below the limit of
    // 136.
    EXPECT_LT(at(twice, { 100, 100 }).green(), single.green() - 30) << "two strokes overlap darker";
}

TEST(FreehandAnnotation, RotatedStrokeIsHitWhereItIsDrawn)
{
    const PenAnnotation pen(horizontal(100), red, 4, M_PI / 4);
    const QImage image = render(pen);
    // Turned about (100, 100): the point 50 along the stroke moves to the diagonal.
    const QPointF turned(100 + 50 * std::cos(M_PI / 4), 100 + 50 * std::sin(M_PI / 4));
    EXPECT_TRUE(pen.containsPoint(turned));
    EXPECT_EQ(at(image, turned), red);
    // On the stroke before the turn, but about 35 away from the diagonal it lies on now.
    EXPECT_FALSE(pen.containsPoint({ 150, 100 }));
    EXPECT_EQ(at(image, { 150, 100 }), white);
}

TEST(FreehandAnnotation, MovesMakeANewPathAndEditsKeepIt)
{
    const PenAnnotation pen(horizontal(), red, 3, 0.25);
    // Edits return the base type, so this cast also requires that a moved pen is still a pen.
    const auto moved = std::dynamic_pointer_cast<const PenAnnotation>(pen.translated({ 10, 5 }));
    EXPECT_EQ(moved->path.boundingRect(), QRectF(30, 45, 160, 0));
    EXPECT_EQ(pen.path.boundingRect(), QRectF(20, 40, 160, 0)) << "the earlier value keeps its path";
    EXPECT_EQ(moved->rotation(), 0.25);

    const auto recoloured = std::dynamic_pointer_cast<const PenAnnotation>(pen.withColor(Qt::blue));
    EXPECT_EQ(recoloured->path, pen.path);
    EXPECT_EQ(recoloured->color, QColor(Qt::blue));
    EXPECT_EQ(std::dynamic_pointer_cast<const PenAnnotation>(pen.withLineWidth(8))->lineWidth, 8);
    EXPECT_EQ(pen.withRotation(1.5)->rotation(), 1.5);
    EXPECT_TRUE(*pen.withShapeStrokeStyle(ShapeStrokeStyle::rounded) == pen);

    const MarkerAnnotation marker(horizontal(), red, 3);
    // Path, colour and width agree, so only the type can make them unequal. The casts choose the
    // comparison declared for the base class.
    EXPECT_FALSE(
        static_cast<const Annotation&>(marker) == static_cast<const Annotation&>(PenAnnotation(horizontal(), red, 3)));
    EXPECT_TRUE(*marker.withFontSize(30) == marker);
}
