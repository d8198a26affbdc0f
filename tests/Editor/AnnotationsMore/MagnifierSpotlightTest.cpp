/*
 * Checks the magnifier lens and the spotlight by building annotations directly, then reading back
 * geometry, hit tests, edited copies and rendered pixels. Coordinates are points with y pointing
 * up, while QImage rows run downward, so row 0 of a source picture appears at the highest y.
 * Source pictures come from two generators: coloured quadrants show where a lens samples and which
 * way up it draws, and noise exposes a shift of even one pixel. Drawing cases go through the
 * shared render helper onto white and probe single points, except that the overlay cases open
 * their own y-up painter and must end it before reading pixels.
 */
#include "Editor/Annotations/MagnifierAnnotation.h"
#include "Editor/Annotations/SpotlightAnnotation.h"

#include "support/editor/AnnotationRendering.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

using AnnotationRendering::at;
using AnnotationRendering::near;

namespace {

// A 200 x 200 point surface in quadrants (y-up): top-left red, top-right
// blue, bottom-left green, bottom-right yellow; `scale` pixels per point.
PointImage quadrants(int scale)
{
    const int side = 200 * scale;
    QImage pixels(side, side, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&pixels);
    painter.fillRect(QRect(0, 0, side / 2, side / 2), Qt::red);
    painter.fillRect(QRect(side / 2, 0, side / 2, side / 2), Qt::blue);
    painter.fillRect(QRect(0, side / 2, side / 2, side / 2), Qt::green);
    painter.fillRect(QRect(side / 2, side / 2, side / 2, side / 2), Qt::yellow);
    return PointImage(pixels, QSizeF(200, 200));
}

// Every pixel its own colour, so that a lens sampling the wrong pixels shows.
PointImage noise(int scale)
{
    const int side = 200 * scale;
    QImage pixels(side, side, QImage::Format_ARGB32_Premultiplied);
    // The fixed seed gives the same picture on each run. Unsigned overflow wraps by definition,
    // and the top byte is used because the low bits of such a generator repeat quickly. Green and
    // blue encode column and row; at side 400 neighbouring columns can share a green value (x = 0
    // and x = 1 both give 0), which is where the pseudo-random red helps.
    uint32_t state = 5;
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<QRgb*>(pixels.scanLine(y));
        for (int x = 0; x < side; ++x) {
            state = state * 1664525u + 1013904223u;
            row[x] = qRgb(int(state >> 24), x * 255 / side, y * 255 / side);
        }
    }
    return PointImage(pixels, QSizeF(200, 200));
}

// Returns the largest gap in a single colour channel over all pixels, so 0 means identical colour.
// Alpha is left out. The loops take their bounds from the first image, so the second must be at
// least as large.
int largestDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max(
                { worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)) });
        }
    }
    return worst;
}

} // namespace

TEST(MagnifierAnnotationTest, IndicatorAndDetachedGeometry)
{
    struct Case {
        double radius;
        double ring;
    };
    // The ring does not grow in proportion to the lens: halving or doubling a radius of 100
    // changes 14 only to 12 or 24.
    for (const Case& c : { Case { 50, 12 }, Case { 100, 14 }, Case { 200, 24 } }) {
        EXPECT_DOUBLE_EQ(MagnifierAnnotation({ 0, 0 }, c.radius, Qt::black, 2, 2, {}).indicatorRadius(), c.ring);
    }
    // The gap between lens edge and source ring decides whether there is a connector. At 116 the
    // ring starts at 116 - 14 = 102, a gap of 2, and no geometry is returned. At 117 it starts at
    // 103, and the gap of 3 yields a connector from 100 to 103.
    const MagnifierAnnotation close({ 0, 0 }, 100, Qt::black, 2, 2, {}, QPointF(116, 0));
    EXPECT_FALSE(close.detachedSourceGeometry());
    const MagnifierAnnotation away({ 0, 0 }, 100, Qt::black, 2, 2, {}, QPointF(117, 0));
    const auto geometry = away.detachedSourceGeometry();
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->start, QPointF(100, 0));
    EXPECT_EQ(geometry->end, QPointF(103, 0));
    // The bounds cover the lens alone: the source ring, reaching to x = 131, lies outside them.
    EXPECT_EQ(away.boundingRect(), QRectF(-100, -100, 200, 200));
}

TEST(MagnifierAnnotationTest, HitTesting)
{
    // Lens radius 50 at the origin, source 200 to the right: ring radius 12,
    // connector from (50, 0) to (188, 0).
    const MagnifierAnnotation lens({ 0, 0 }, 50, Qt::black, 2, 2, {}, QPointF(200, 0));
    struct Case {
        QPointF point;
        bool hit;
    };
    // The connector is hit up to 6 points off its line but not at 7. The ring adds 5 points to its
    // radius of 12, so 17 from the source is the last hit.
    const Case cases[] = {
        { { 0, 49 }, true },
        { { 119, 0 }, true }, // on the connector
        { { 119, 6 }, true },
        { { 119, 7 }, false },
        { { 200, 17 }, true }, // 5 + ring radius from the source
        { { 200, 17.5 }, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lens.containsPoint(c.point), c.hit) << c.point.x() << "," << c.point.y();
    }
    // Without a detached source there is no connector, so the same midpoint misses.
    EXPECT_FALSE(MagnifierAnnotation({ 0, 0 }, 50, Qt::black, 2, 2, {}).containsPoint({ 119, 0 }));
}

TEST(MagnifierAnnotationTest, EditsAndMoves)
{
    const MagnifierAnnotation lens({ 10, 10 }, 40, Qt::black, 2, 2, {}, QPointF(100, 100));
    // Edits return a new annotation and leave the original as it was. The reference below points
    // into that result, so the result has to stay in a variable for as long as the reference is
    // used.
    const auto movedAnnotation = lens.translated({ 5, 5 });
    const auto& moved = static_cast<const MagnifierAnnotation&>(*movedAnnotation);
    EXPECT_EQ(moved.center, QPointF(15, 15));
    // Moving the lens leaves the source where it was, so a detached lens keeps showing the same
    // spot.
    EXPECT_EQ(moved.sourceCenter, QPointF(100, 100));
    // A lens without a source of its own must stay that way after a move; storing the old centre
    // as a source would detach it.
    const auto bareAnnotation = MagnifierAnnotation({ 10, 10 }, 40, Qt::black, 2, 2, {}).translated({ 5, 5 });
    EXPECT_FALSE(static_cast<const MagnifierAnnotation&>(*bareAnnotation).sourceCenter);
    EXPECT_EQ(static_cast<const MagnifierAnnotation&>(*lens.withLineWidth(7)).lineWidth, 7);
    EXPECT_EQ(static_cast<const MagnifierAnnotation&>(*lens.withColor(Qt::red)).color, QColor(Qt::red));
    // Rotation and font size mean nothing to a lens, so these edits must yield an equal
    // annotation.
    EXPECT_TRUE(*lens.withRotation(1) == lens);
    EXPECT_TRUE(*lens.withFontSize(30) == lens);
}

TEST(MagnifierAnnotationTest, LensShowsTheEnlargedSpotUpright)
{
    // Both pixel densities must pass the same probes, because positions are given in points.
    for (int scale : { 1, 2 }) {
        // Zoom 2 on a lens of radius 30 samples 30 points around (100, 100):
        // all four quadrants, each enlarged.
        const MagnifierAnnotation lens({ 50, 50 }, 30, Qt::black, 3, 2, quadrants(scale), QPointF(100, 100));
        const QImage image = AnnotationRendering::render(lens);
        // A probe's offset from the lens centre is halved to find its source: (38, 62) is (-12,
        // 12) from the centre, so it shows (94, 106), in the red quadrant. Blue, green and yellow
        // follow by symmetry, which also proves that the picture is neither mirrored nor upside
        // down.
        EXPECT_TRUE(near(at(image, { 38, 62 }), Qt::red)) << scale;
        EXPECT_TRUE(near(at(image, { 62, 62 }), Qt::blue)) << scale;
        EXPECT_TRUE(near(at(image, { 38, 38 }), Qt::green)) << scale;
        EXPECT_TRUE(near(at(image, { 62, 38 }), Qt::yellow)) << scale;
        EXPECT_TRUE(near(at(image, { 50, 80 }), Qt::black)) << scale; // border
        EXPECT_TRUE(near(at(image, { 50, 85 }), Qt::white)) << scale;
        EXPECT_TRUE(near(at(image, { 20, 20 }), Qt::white)) << scale; // outside the circle, inside its square
        EXPECT_TRUE(near(at(image, { 112, 100 }), Qt::black)) << scale; // source ring
        EXPECT_TRUE(near(at(image, { 100, 100 }), Qt::white)) << scale; // ring is not filled
        EXPECT_TRUE(near(at(image, { 85, 85 }), Qt::black)) << scale; // connector on the diagonal
    }
    // Zoom below 1 counts as 1: the lens shows its own size, here the spot's
    // red quadrant only at the lens edge 28 points left of the split.
    const MagnifierAnnotation unzoomed({ 50, 50 }, 30, Qt::black, 3, 0.5, quadrants(1), QPointF(100, 100));
    const QImage image = AnnotationRendering::render(unzoomed);
    // At zoom 1 the offset carries over unchanged: (30, 52) is (-20, 2) from the centre and shows
    // (80, 102), just above the split, while (30, 48) shows (80, 98), just below it.
    EXPECT_TRUE(near(at(image, { 30, 52 }), Qt::red));
    EXPECT_TRUE(near(at(image, { 30, 48 }), Qt::green));
}

// A lens that keeps only the pixels it samples draws as the one holding the
// whole capture, and holds far fewer pixels.
TEST(MagnifierAnnotationTest, KeepingOnlyTheSampledPixelsDrawsTheSame)
{
    struct Case {
        const char* name;
        QPointF center;
        double radius;
        double zoom;
        std::optional<QPointF> source;
    };
    // The cases cover a source under the lens, a fractional source position with a fractional
    // zoom, a zoom below 1, and a source so far out that the lens covers no part of the picture.
    const Case cases[] = {
        { "underTheLens", { 60, 70 }, 30, 2, std::nullopt },
        { "detachedAndZoomed", { 50, 50 }, 30, 3.5, QPointF(141.3, 128.7) },
        { "unzoomed", { 120, 90 }, 25, 0.5, std::nullopt },
        { "sourceOutsideTheImage", { 100, 100 }, 30, 2, QPointF(400, 400) },
    };
    for (const int scale : { 1, 2 }) {
        const PointImage source = noise(scale);
        for (const Case& c : cases) {
            const MagnifierAnnotation whole(c.center, c.radius, Qt::black, 3, c.zoom, source, c.source);
            // The crop changes the annotation in place, so it is made on a copy and the uncropped
            // lens remains for comparison.
            MagnifierAnnotation kept = whole;
            kept.keepOnlySampledPixels(QRectF(0, 0, 200, 200));
            // The limit of a quarter leaves room for a margin around the samples: the unzoomed
            // lens of radius 25 spans 50 x 50 of 200 x 200 points, one sixteenth of the picture.
            // The products are 64-bit so that they cannot overflow an int.
            EXPECT_LT(qint64(kept.sourceImage.pixels.width()) * kept.sourceImage.pixels.height(),
                qint64(source.pixels.width()) * source.pixels.height() / 4)
                << c.name << " at scale " << scale;
            // Not even a difference of 1 is allowed, since a crop that moved the sampling position
            // by a fraction of a pixel would show up as slightly different colours.
            EXPECT_EQ(largestDifference(AnnotationRendering::render(kept), AnnotationRendering::render(whole)), 0)
                << c.name << " at scale " << scale;
        }
    }
}

TEST(MagnifierAnnotationTest, TinyLensIsNotDrawn)
{
    const MagnifierAnnotation tiny({ 50, 50 }, 6, Qt::black, 3, 2, quadrants(1));
    const QImage image = AnnotationRendering::render(tiny);
    // QImage equality covers size as well as content, so the blank reference copies the size and
    // format of the rendered image.
    QImage white(image.size(), image.format());
    white.fill(Qt::white);
    EXPECT_EQ(image, white);
    // Drawing and hit testing are separate: a lens of radius 6 paints nothing, border included,
    // yet can still be hit. Radius 6.5 is already drawn.
    EXPECT_TRUE(tiny.containsPoint({ 52, 50 }));
    const QImage drawn
        = AnnotationRendering::render(MagnifierAnnotation({ 50, 50 }, 6.5, Qt::black, 3, 2, quadrants(1)));
    EXPECT_NE(drawn, white);
}

TEST(SpotlightAnnotationTest, DimsTheSurroundOnce)
{
    // White under black at opacity 0.52 leaves 1 - 0.52 = 0.48 of each channel. Dimming twice
    // would leave about 0.23.
    const QColor dimmed = QColor::fromRgbF(0.48f, 0.48f, 0.48f);
    const SpotlightAnnotation one(QRectF(50, 50, 60, 40));
    const QImage single = AnnotationRendering::render(one);
    EXPECT_TRUE(near(at(single, { 80, 70 }), Qt::white));
    EXPECT_TRUE(near(at(single, { 20, 20 }), dimmed));
    EXPECT_TRUE(near(at(single, { 80, 95 }), dimmed));

    // Two overlapping spotlights in one call: one bright area, one dimming.
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter;
    ASSERT_TRUE(YUpSurface::begin(painter, image));
    // The first two holes overlap between 60 and 100 on both axes, the third lies wholly off the
    // surface and the fourth runs past its right edge. The overlap must stay bright, which an
    // odd-even fill of the combined shapes would not give.
    SpotlightAnnotation::drawDimmingOverlay(
        { QRectF(20, 20, 80, 80), QRectF(60, 60, 80, 80), QRectF(300, 300, 10, 10), QRectF(190, 100, 50, 20) }, painter,
        QRectF(0, 0, 200, 200), 0.52);
    painter.end();
    EXPECT_TRUE(near(at(image, { 80, 80 }), Qt::white));
    EXPECT_TRUE(near(at(image, { 30, 30 }), Qt::white));
    EXPECT_TRUE(near(at(image, { 130, 130 }), Qt::white));
    EXPECT_TRUE(near(at(image, { 195, 110 }), Qt::white)); // clipped to the surface
    EXPECT_TRUE(near(at(image, { 150, 30 }), dimmed));
    EXPECT_TRUE(near(at(image, { 30, 150 }), dimmed));

    // Rounded holes: a 100 x 100 spotlight has corner radius 6.
    EXPECT_TRUE(near(at(image, { 20.5, 20.5 }), dimmed, 30));

    // An opacity of zero or less draws nothing, and neither does an empty list at normal opacity:
    // without spotlights the surface is left bright, not dimmed all over. The probed pixel lies
    // outside the hole, so any dimming would reach it.
    for (double alpha : { 0.0, -1.0 }) {
        QImage untouched(50, 50, QImage::Format_ARGB32_Premultiplied);
        untouched.fill(Qt::white);
        QPainter p;
        ASSERT_TRUE(YUpSurface::begin(p, untouched));
        SpotlightAnnotation::drawDimmingOverlay({ QRectF(10, 10, 10, 10) }, p, QRectF(0, 0, 50, 50), alpha);
        SpotlightAnnotation::drawDimmingOverlay({}, p, QRectF(0, 0, 50, 50), 0.52);
        p.end();
        EXPECT_TRUE(near(untouched.pixelColor(0, 0), Qt::white));
    }
}

TEST(SpotlightAnnotationTest, IgnoresStyleEdits)
{
    const SpotlightAnnotation spot(QRectF(1, 2, 3, 4));
    EXPECT_TRUE(*spot.withColor(Qt::red) == spot);
    EXPECT_TRUE(*spot.withLineWidth(8) == spot);
    EXPECT_TRUE(*spot.withRotation(1) == spot);
    // The bounds are those of the bright rectangle, not of the dimmed surround, and hits follow
    // the same rectangle: x = 5 is one point past its right edge at 4 and misses.
    EXPECT_EQ(spot.translated({ 1, 1 })->boundingRect(), QRectF(2, 3, 3, 4));
    EXPECT_TRUE(spot.containsPoint({ 2, 3 }));
    EXPECT_FALSE(spot.containsPoint({ 5, 3 }));
}
