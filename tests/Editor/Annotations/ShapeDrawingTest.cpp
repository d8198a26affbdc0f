/*
 * Checks the geometry beneath the shapes: the seeded generator, the points of rounded rects and
 * ellipses, path smoothing, and the hand-drawn outline built from varying widths. Most tests
 * compare returned points, counts and generator states directly, and only the last steps paint
 * into an image. Repeatability is the common thread: the same seed must give the same draws,
 * samples and pixels, so the number of draws matters as much as their values.
 */
#include "Editor/Annotations/ShapeDrawing.h"

#include "support/editor/AnnotationRendering.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace ShapeDrawing;

TEST(ShapeDrawing, SeededRandomIsTheSpecifiedXorshift)
{
    SeededRandom rng(1);
    EXPECT_EQ(rng.next(), 1082269761u);
    SeededRandom again(1);
    // unit agrees with the last four decimal digits of the word above: 1082269761 mod 10000 is
    // 9761, giving 0.9761. A second generator is needed because next has already moved the first.
    EXPECT_DOUBLE_EQ(again.unit(), 0.9761);

    // A pass seed whose sum with the pass increment wraps to 0 starts from a fixed word.
    const std::uint64_t wraps = 0ULL - 0x9E3779B97F4A7C15ULL;
    // A xorshift state of 0 would yield 0 for ever, hence the replacement word, both for a zero
    // sum and for a zero seed.
    EXPECT_EQ(SeededRandom::forPass(wraps, 1).state(), 0x0123456789ABCDEFULL);
    EXPECT_EQ(SeededRandom(0).state(), 0x0123456789ABCDEFULL);
    // The pass start is seed + pass x increment in 64-bit unsigned arithmetic; the product already
    // wraps here, and the expected value wraps the same way.
    EXPECT_EQ(SeededRandom::forPass(5, 2).state(), 5 + 2 * 0x9E3779B97F4A7C15ULL);
}

TEST(ShapeDrawing, CornerRadius)
{
    // Both results are a fifth of the shorter side: 60 gives 12 and 20 gives 4. An empty rect
    // still gets 0.2, so the radius does not reach 0.
    EXPECT_DOUBLE_EQ(cornerRadius(QRectF(0, 0, 100, 60), 4), 12);
    EXPECT_DOUBLE_EQ(cornerRadius(QRectF(0, 0, 40, 20), 1), 4);
    EXPECT_DOUBLE_EQ(cornerRadius(QRectF(0, 0, 0, 0), 1), 0.2);
}

TEST(ShapeDrawing, RoundedRectOutlinePoints)
{
    SeededRandom rng(77);
    const auto points = roundedRectPoints(QRectF(0, 0, 100, 100), 12, 10, 0, rng);
    // First edge 9 points, each corner 6 more, each later edge 8 more.
    EXPECT_EQ(points.size(), 9u + 6 + 3 * (8 + 6));
    EXPECT_EQ(points.front(), QPointF(12, 0));
    EXPECT_NEAR(points.back().x(), points.front().x(), 1e-9);
    EXPECT_NEAR(points.back().y(), points.front().y(), 1e-9);
    EXPECT_EQ(points[8], QPointF(88, 0));
    // The generator moved once per edge.
    SeededRandom expected(77);
    for (int i = 0; i < 4; ++i) {
        expected.next();
    }
    EXPECT_EQ(rng.state(), expected.state());

    // A square with radius half its side has no straight edges: no draws.
    SeededRandom untouched(77);
    const auto circle = roundedRectPoints(QRectF(0, 0, 20, 20), 10, 10, 0, untouched);
    EXPECT_EQ(untouched.state(), 77u);
    EXPECT_FALSE(circle.empty());
}

TEST(ShapeDrawing, EllipsePointCounts)
{
    // The count is the circumference over the spacing, rounded up, but at least 24: a diameter of
    // 20 would give only 7, while 200 gives 628.3 / 10, so 63.
    EXPECT_EQ(ellipsePoints(QRectF(0, 0, 20, 20), 10).size(), 24u);
    EXPECT_EQ(ellipsePoints(QRectF(0, 0, 200, 200), 10).size(), 63u);
    const auto points = ellipsePoints(QRectF(0, 0, 200, 100), 10);
    EXPECT_NEAR(points[0].x(), 200, 1e-9);
    EXPECT_NEAR(points[0].y(), 50, 1e-9);
}

TEST(ShapeDrawing, SmoothingPaths)
{
    EXPECT_TRUE(smoothClosedPath({ { 0, 0 }, { 10, 0 } }).isEmpty());
    const QPainterPath loop = smoothClosedPath({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } });
    // The loop starts at the midpoint of the first two points, not at a given point; the corners
    // only steer the curves.
    EXPECT_EQ(QPointF(loop.elementAt(0)), QPointF(5, 0));
    EXPECT_EQ(loop.currentPosition(), QPointF(5, 0)) << "the loop ends where it started";

    const QPainterPath two = smoothedPath({ { 0, 0 }, { 10, 0 } });
    ASSERT_EQ(two.elementCount(), 2);
    EXPECT_TRUE(two.elementAt(1).isLineTo());

    const QPainterPath three = smoothedPath({ { 0, 0 }, { 10, 0 }, { 10, 10 } });
    // move, line to the first midpoint, one cubic (three elements), line to the last point
    ASSERT_EQ(three.elementCount(), 6);
    EXPECT_EQ(QPointF(three.elementAt(1)), QPointF(5, 0));
    EXPECT_TRUE(three.elementAt(2).type == QPainterPath::CurveToElement);
    EXPECT_EQ(QPointF(three.elementAt(4)), QPointF(10, 5));
    EXPECT_EQ(QPointF(three.elementAt(5)), QPointF(10, 10));
    EXPECT_TRUE(smoothedPath({}).isEmpty());
}

TEST(ShapeDrawing, HandDrawnOutlineFollowsItsSeedOnly)
{
    const QRectF rect(10, 10, 120, 80);
    const RoughShapeStyle style = RoughShapeStyle::make(1234, rect, 6);
    const auto first = handDrawnSamples(OutlineShape::rectangle, rect, 6, style, 0);
    const auto second = handDrawnSamples(OutlineShape::rectangle, rect, 6, style, 0);
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.size(), second.size());
    bool widthsVary = false;
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].width, second[i].width);
        // The width stays within 28% of the nominal 6, so between 4.32 and 7.68.
        EXPECT_GE(first[i].width, 0.72 * 6 - 1e-9);
        EXPECT_LE(first[i].width, 1.28 * 6 + 1e-9);
        widthsVary = widthsVary || first[i].width != first[0].width;
    }
    EXPECT_TRUE(widthsVary);

    RoughShapeStyle other = style;
    other.seed = 4321;
    const auto reseeded = handDrawnSamples(OutlineShape::rectangle, rect, 6, other, 0);
    bool differs = false;
    for (std::size_t i = 0; i < first.size(); ++i) {
        differs = differs || reseeded[i].width != first[i].width;
    }
    EXPECT_TRUE(differs);

    // Same image twice: the wobble is not random per draw.
    QImage a(160, 120, QImage::Format_ARGB32_Premultiplied), b = a;
    for (QImage* image : { &a, &b }) {
        image->fill(Qt::white);
        // Declared inside the loop so that painting on one image has ended before the images are
        // compared.
        QPainter painter;
        ASSERT_TRUE(YUpSurface::begin(painter, *image));
        strokeEllipse(rect, Qt::red, 6, ShapeStrokeStyle::handDrawn, style, painter);
    }
    EXPECT_EQ(a, b);
}

TEST(ShapeDrawing, HandDrawnInsetNeverPassesTheCentre)
{
    const RoughShapeStyle style = RoughShapeStyle::make(9, QRectF(), 10);
    // 3 wide with width 10: inset by 1 only, so a 1-wide outline remains.
    const auto narrow = handDrawnSamples(OutlineShape::rectangle, QRectF(0, 0, 3, 50), 10, style, 0);
    ASSERT_FALSE(narrow.empty());
    for (const auto& s : narrow) {
        EXPECT_GE(s.point.x(), 1 - 1e-9);
        EXPECT_LE(s.point.x(), 2 + 1e-9);
    }
    EXPECT_TRUE(handDrawnSamples(OutlineShape::rectangle, QRectF(0, 0, 0, 50), 10, style, 0).empty());
    EXPECT_TRUE(handDrawnSamples(OutlineShape::ellipse, QRectF(0, 0, 40, 0), 10, style, 0).empty());
}

TEST(ShapeDrawing, VariableWidthBandFillsOnlyTheBand)
{
    using AnnotationRendering::at;
    std::vector<VariableStrokeSample> ring;
    for (const QPointF& p : ellipsePoints(QRectF(40, 40, 120, 120), 10)) {
        ring.push_back({ p, 8 });
    }
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter;
    ASSERT_TRUE(YUpSurface::begin(painter, image));
    drawVariableWidthStroke(ring, Qt::blue, painter);
    // Drawn after the blue ring and on top of its first samples, so that any red would show in the
    // last check.
    drawVariableWidthStroke({ ring[0], ring[1] }, Qt::red, painter); // too few samples: nothing
    // A pinch where predecessor and successor coincide stays finite.
    drawVariableWidthStroke({ { { 10, 10 }, 4 }, { { 15, 10 }, 4 }, { { 10, 10 }, 4 } }, Qt::green, painter);
    painter.end();
    EXPECT_EQ(at(image, { 40, 100 }), QColor(Qt::blue));
    EXPECT_EQ(at(image, { 100, 160 }), QColor(Qt::blue));
    EXPECT_EQ(at(image, { 100, 100 }), QColor(Qt::white)) << "inside stays clear";
    EXPECT_EQ(at(image, { 20, 100 }), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(int(ring[0].point.x()), 200 - int(ring[0].point.y())).red(), 0) << "no red drawn";
}
