/*
 * Covers the numbered badge, a disc with an optional pointer, through its geometry, hit tests,
 * edits and rendered pixels. One size value drives the disc radius and the distance a tip must
 * reach before the pointer counts. Hit testing and bounds take in the pointer only once that
 * distance is reached. The remaining cases check the choice of text colour and the drawn result,
 * with most badges at size 5 and so with a disc radius of 14.
 */
#include "Editor/Annotations/NumberAnnotation.h"

#include "support/editor/AnnotationRendering.h"

#include <gtest/gtest.h>

using AnnotationRendering::at;
using AnnotationRendering::near;

namespace {
// Its lightness is 110, well under the 200 that the drawing test uses to count white pixels of the
// number.
const QColor red(220, 0, 0);
}

TEST(NumberAnnotationTest, SizesDeriveFromTheUnit)
{
    struct Case {
        double given;
        double size;
        double radius;
    };
    // Size is held between 1 and 25, and the radius is 2.8 times the held value: 40 becomes 25,
    // which gives 70, and 0 becomes 1, which gives 2.8.
    const Case cases[] = { { 5, 5, 14 }, { 25, 25, 70 }, { 0, 1, 2.8 }, { 40, 25, 70 } };
    for (const Case& c : cases) {
        const NumberAnnotation badge({ 0, 0 }, std::nullopt, std::nullopt, 1, red, c.given);
        EXPECT_EQ(badge.size, c.size) << c.given;
        EXPECT_DOUBLE_EQ(badge.discRadius(), c.radius) << c.given;
    }
    const NumberAnnotation badge({ 0, 0 }, std::nullopt, std::nullopt, 3, red, 5);
    // A badge has no separate line width; this edit sets its size, under the same upper limit of
    // 25.
    EXPECT_EQ(static_cast<const NumberAnnotation&>(*badge.withLineWidth(100)).size, 25);
    EXPECT_EQ(static_cast<const NumberAnnotation&>(*badge.withLineWidth(7)).size, 7);
    EXPECT_TRUE(*badge.withRotation(1) == badge);
    EXPECT_TRUE(*badge.withFontSize(40) == badge);
    EXPECT_TRUE(*badge.withShapeFillMode(ShapeFillMode::opaque) == badge);
    EXPECT_FALSE(badge.supportsRotation());
    const auto blue = badge.withColor(Qt::blue);
    EXPECT_EQ(static_cast<const NumberAnnotation&>(*blue).color, QColor(Qt::blue));
    EXPECT_FALSE(*blue == badge);
}

TEST(NumberAnnotationTest, PointerThresholdBoundsAndMoves)
{
    // Size 5: threshold 20. A tip 19 away is kept but plays no part.
    const NumberAnnotation near19({ 100, 100 }, QPointF(119, 100), std::nullopt, 1, red, 5);
    // The bounds are the disc alone, 100 - 14 = 86 and 28 wide. Point (117, 100) lies 3 outside
    // the disc on the way to the tip, so it would hit if the short pointer counted.
    EXPECT_FALSE(near19.hasPointer());
    EXPECT_EQ(near19.boundingRect(), QRectF(86, 86, 28, 28));
    EXPECT_FALSE(near19.containsPoint({ 117, 100 }));
    const auto moved = near19.translated({ 10, -5 });
    const auto& m = static_cast<const NumberAnnotation&>(*moved);
    EXPECT_EQ(m.center, QPointF(110, 95));
    // The unused tip still moves with the centre and keeps its offset of 19.
    EXPECT_EQ(m.tip, QPointF(129, 95));

    const NumberAnnotation curved({ 100, 100 }, QPointF(200, 100), QPointF(150, 180), 2, red, 5);
    EXPECT_TRUE(curved.hasPointer());
    // The bounds join the disc, the tip and the control point itself: the right edge is 86 + 114 =
    // 200 from the tip, and the top is 86 + 94 = 180 from the control point.
    EXPECT_EQ(curved.boundingRect(), QRectF(86, 86, 114, 94));
    const auto curvedMoved = curved.translated({ 1, 2 });
    const auto& c = static_cast<const NumberAnnotation&>(*curvedMoved);
    EXPECT_EQ(c.controlPoint, QPointF(151, 182));
}

TEST(NumberAnnotationTest, HitTesting)
{
    const NumberAnnotation badge({ 100, 100 }, QPointF(100, 200), std::nullopt, 1, red, 5);
    struct Case {
        QPointF point;
        bool hit;
    };
    // A hit width of 8 reaches 4 to each side of the line, so 3 away hits and 5 away misses. The
    // same reach continues past the tip at y = 200: 203 hits, 206 misses.
    const Case cases[] = {
        { { 100, 113.9 }, true }, // inside the disc
        { { 103, 150 }, true }, // 3 from the pointer (hit width 8)
        { { 105, 150 }, false },
        { { 100, 203 }, true }, // round cap at the tip
        { { 100, 206 }, false },
        { { 120, 100 }, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(badge.containsPoint(c.point), c.hit) << c.point.x() << "," << c.point.y();
    }
}

TEST(NumberAnnotationTest, ContrastingTextColour)
{
    struct Case {
        QColor disc;
        QColor text;
    };
    // Greys switch from white text to black somewhere between 0.5 and 0.7. Pure red and pure blue
    // count as dark although one channel is at full strength.
    const Case cases[] = {
        { Qt::white, Qt::black },
        { QColor::fromRgbF(1, 0.8f, 0), Qt::black },
        { QColor::fromRgbF(0.7f, 0.7f, 0.7f), Qt::black },
        { Qt::red, Qt::white },
        { Qt::blue, Qt::white },
        { QColor::fromRgbF(0.5f, 0.5f, 0.5f), Qt::white },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumberAnnotation::contrastingTextColor(c.disc), c.text) << c.disc.name().toStdString();
    }
}

TEST(NumberAnnotationTest, DrawsDiscNumberAndPointer)
{
    const NumberAnnotation badge({ 60, 100 }, QPointF(160, 100), std::nullopt, 8, red, 5);
    const QImage image = AnnotationRendering::render(badge);
    EXPECT_TRUE(near(at(image, { 60, 88 }), red)); // disc, clear of the number
    EXPECT_TRUE(near(at(image, { 48, 100 }), red));
    EXPECT_TRUE(near(at(image, { 110, 100 }), red)); // pointer line
    EXPECT_TRUE(near(at(image, { 157, 100 }), red)); // arrowhead near the tip
    EXPECT_TRUE(near(at(image, { 150, 103 }), red)); // arrowhead is wider than the line
    EXPECT_TRUE(near(at(image, { 110, 104 }), Qt::white));
    EXPECT_TRUE(near(at(image, { 60, 120 }), Qt::white));
    EXPECT_TRUE(near(at(image, { 165, 100 }), Qt::white));
    // The number, in white, sits in the middle of the disc.
    int light = 0;
    // The sampled box reaches at most about 7.8 from the centre, inside the radius of 14, so the
    // white background cannot be mistaken for the number.
    for (int dx = -5; dx <= 5; ++dx) {
        for (int dy = -6; dy <= 6; ++dy) {
            light += at(image, { 60.0 + dx, 100.0 + dy }).lightness() > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(light, 5);
}
