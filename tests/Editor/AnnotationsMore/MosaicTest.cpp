/*
 * Exercises mosaic regions from creation to drawing. The tool cuts a point rectangle to the image,
 * processes the pixels under it as blocks or as a blur, and returns a mosaic annotation, or
 * nothing when there is nothing to process. The annotation then only paints those stored pixels
 * into its rectangle. Several bases have 2 pixels per point across and 1 down, so mixing up the
 * axes or confusing points with pixels changes the result. Rectangles are y-up, whereas pixel rows
 * count from the top.
 */
#include "Editor/Annotations/MosaicAnnotation.h"
#include "Editor/Annotations/MosaicTool.h"

#include "support/editor/AnnotationRendering.h"

#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>

using AnnotationRendering::at;
using AnnotationRendering::near;

namespace {

// The fixed seed repeats the same noise on each run. Expected values are computed from the image
// itself rather than written down, so the seed can change as long as neighbouring blocks still
// average differently.
QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator rng(7);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            row[x] = qRgb(rng.bounded(256), rng.bounded(256), rng.bounded(256));
        }
    }
    return image;
}

// Pixel distance between the 25 % and 75 % points of a dark-to-light edge.
double edgeWidth(const QImage& image, bool alongX)
{
    // Walks the middle row or column and takes the first pixel to reach grey 64 and the first to
    // reach 191, about 25 % and 75 % of 255. The edge must therefore run from dark to light with
    // rising index. Positions are whole pixels, and a hard edge gives 0, as does a line that never
    // gets brighter than 63.
    const int n = alongX ? image.width() : image.height();
    double p25 = -1;
    double p75 = -1;
    for (int i = 0; i < n; ++i) {
        const QRgb px = alongX ? image.pixel(i, image.height() / 2) : image.pixel(image.width() / 2, i);
        const int v = qGray(px);
        if (p25 < 0 && v >= 64) {
            p25 = i;
        }
        if (p75 < 0 && v >= 191) {
            p75 = i;
        }
    }
    return p75 - p25;
}

} // namespace

TEST(MosaicTest, BlurRadiusIsNormalised)
{
    struct Case {
        double given;
        double stored;
    };
    // Finite radii are held between 1 and 48, while infinity and NaN fall back to 12; infinity
    // does not become the maximum. The constructor applies the same rule, so a mosaic built
    // without the tool stores a valid radius too.
    for (const Case& c : { Case { 0.5, 1 }, Case { 100, 48 }, Case { 200, 48 }, Case { INFINITY, 12 }, Case { NAN, 12 },
             Case { 9, 9 } }) {
        EXPECT_EQ(MosaicTool::normalizedBlurRadius(c.given), c.stored) << c.given;
        EXPECT_EQ(MosaicAnnotation(QRectF(0, 0, 1, 1), {}, 8, MosaicStyle::blur, c.given).blurRadius, c.stored);
    }
}

TEST(MosaicTest, RegionIsCutToTheImage)
{
    const PointImage base = PointImage::fromPixels(noise(200, 100));
    // The rectangle runs to (230, 130) on a 200 x 100 surface, so only 180 to 200 by 80 to 100
    // remains. The base has one pixel per point, which makes the result 20 x 20 in both units.
    const auto cut
        = MosaicTool::createMosaicRegion(QRectF(180, 80, 50, 50), { 200, 100 }, base, 8, MosaicStyle::pixelate, 10);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->rect, QRectF(180, 80, 20, 20));
    EXPECT_EQ(cut->pixelatedImage.pointSize, QSizeF(20, 20));
    EXPECT_EQ(cut->pixelatedImage.pixels.size(), QSize(20, 20));

    // A rectangle beside the image, a surface of zero width and an empty base each give no region
    // in either style, so callers must test the result before using it.
    for (MosaicStyle style : { MosaicStyle::pixelate, MosaicStyle::blur }) {
        EXPECT_FALSE(MosaicTool::createMosaicRegion(QRectF(300, 10, 20, 20), { 200, 100 }, base, 8, style, 10));
        EXPECT_FALSE(MosaicTool::createMosaicRegion(QRectF(10, 10, 20, 20), { 0, 100 }, base, 8, style, 10));
        EXPECT_FALSE(MosaicTool::createMosaicRegion(QRectF(10, 10, 20, 20), { 200, 100 }, PointImage(), 8, style, 10));
    }
}

TEST(MosaicTest, PixelateAveragesBlocksFromInsideTheRegionOnly)
{
    // 2 px per point across, 1 down. Inside the region green noise, around it red.
    QImage pixels(400, 100, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::red);
    const QImage inside = noise(80, 30);
    // Red is cleared inside the region, while the surround is pure red. Any red in the output then
    // proves that a pixel from outside was averaged in.
    QImage greenOnly = inside;
    for (int y = 0; y < greenOnly.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(greenOnly.scanLine(y));
        for (int x = 0; x < greenOnly.width(); ++x) {
            row[x] = qRgb(0, qGreen(row[x]), 0);
        }
    }
    // Point rect (20, 20, 40, 30): pixel columns 40..119, rows 50..79.
    QPainter(&pixels).drawImage(QPoint(40, 50), greenOnly);
    const PointImage base(pixels, { 200, 100 });
    const auto region
        = MosaicTool::createMosaicRegion(QRectF(20, 20, 40, 30), { 200, 100 }, base, 10, MosaicStyle::pixelate, 12);
    ASSERT_TRUE(region);
    const QImage& out = region->pixelatedImage.pixels;
    // The output keeps the full pixel size of the crop; a block is a run of equal pixels, not one
    // shrunken pixel.
    ASSERT_EQ(out.size(), QSize(80, 30));
    EXPECT_EQ(region->pixelatedImage.pointSize, QSizeF(40, 30));
    // Grid lines through the centre (40, 15): blocks of 10 px; rows split at 5, 15, 25.
    auto average = [&](QRect block) {
        int sum = 0;
        for (int y = block.top(); y <= block.bottom(); ++y) {
            for (int x = block.left(); x <= block.right(); ++x) {
                sum += qGreen(greenOnly.pixel(x, y));
            }
        }
        return (sum + block.width() * block.height() / 2) / (block.width() * block.height());
    };
    EXPECT_NEAR(qGreen(out.pixel(45, 10)), average(QRect(40, 5, 10, 10)), 1);
    // Pixels (40, 5) and (49, 14) are opposite corners of one block, so they match exactly; column
    // 50 starts the next block.
    EXPECT_EQ(out.pixel(40, 5), out.pixel(49, 14));
    EXPECT_NE(out.pixel(49, 14), out.pixel(50, 14));
    // Rows first split at 5, so the corner block is 10 x 5 and is averaged over its own 50 pixels
    // only.
    EXPECT_NEAR(qGreen(out.pixel(0, 0)), average(QRect(0, 0, 10, 5)), 1); // partial edge block
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            ASSERT_EQ(qRed(out.pixel(x, y)), 0) << x << "," << y; // nothing from outside
        }
    }

    // Block sizes are in pixels of the crop; below 4 counts as 4.
    const auto small
        = MosaicTool::createMosaicRegion(QRectF(20, 20, 40, 30), { 200, 100 }, base, 2, MosaicStyle::pixelate, 12);
    ASSERT_TRUE(small);
    // A requested size of 2 becomes 4. With grid lines through (40, 15), the block covers columns
    // 40 to 43 and rows 15 to 18, and column 44 belongs to its neighbour.
    EXPECT_EQ(small->pixelatedImage.pixels.pixel(40, 15), small->pixelatedImage.pixels.pixel(43, 18));
    EXPECT_NE(small->pixelatedImage.pixels.pixel(43, 18), small->pixelatedImage.pixels.pixel(44, 18));
}

TEST(MosaicTest, BlurUsesEachAxisScaleAndStaysInsideTheImage)
{
    // 2 px per point across, 1 down; a vertical and a horizontal edge.
    QImage across(400, 100, QImage::Format_ARGB32_Premultiplied);
    across.fill(Qt::black);
    // The edge lies at pixel column 200, which is point 100, the middle of the region from 50 to
    // 150. The blur then has room on both sides.
    QPainter(&across).fillRect(QRect(200, 0, 200, 100), Qt::white);
    QImage down(400, 100, QImage::Format_ARGB32_Premultiplied);
    down.fill(Qt::black);
    QPainter(&down).fillRect(QRect(0, 50, 400, 50), Qt::white);

    const double radius = 6;
    const auto x = MosaicTool::createMosaicRegion(
        QRectF(50, 10, 100, 80), { 200, 100 }, PointImage(across, { 200, 100 }), 8, MosaicStyle::blur, radius);
    const auto y = MosaicTool::createMosaicRegion(
        QRectF(50, 10, 100, 80), { 200, 100 }, PointImage(down, { 200, 100 }), 8, MosaicStyle::blur, radius);
    ASSERT_TRUE(x && y);
    EXPECT_EQ(x->pixelatedImage.pixels.size(), QSize(200, 80));
    // A Gaussian's 25-75 % width is 1.35 sigma: sigma 12 px across, 6 px down.
    EXPECT_NEAR(edgeWidth(x->pixelatedImage.pixels, true), 1.35 * 2 * radius, 3);
    EXPECT_NEAR(edgeWidth(y->pixelatedImage.pixels, false), 1.35 * radius, 2);

    // At the image's corner the edge pixels repeat: a uniform image stays uniform.
    QImage uniform(400, 100, QImage::Format_ARGB32_Premultiplied);
    uniform.fill(QColor(30, 140, 200));
    // Radius 48 is a sigma of 96 px across, wider than the 80 px crop, so much of the blur's
    // weight falls beyond the image. Padding with black or transparent pixels would darken the
    // corner.
    const auto corner = MosaicTool::createMosaicRegion(
        QRectF(-20, -20, 60, 60), { 200, 100 }, PointImage(uniform, { 200, 100 }), 8, MosaicStyle::blur, 48);
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->rect, QRectF(0, 0, 40, 40));
    // Pixel (0, 39) is the lower left of the 80 x 40 crop, which is the image's own corner at
    // point (0, 0).
    EXPECT_EQ(corner->pixelatedImage.pixels.pixel(0, 39), qRgb(30, 140, 200));
    EXPECT_EQ(corner->pixelatedImage.pixels.pixel(79, 0), qRgb(30, 140, 200));
}

TEST(MosaicTest, FormatsReadInPlaceAndConvertedAgree)
{
    // Opaque noise has the same bytes premultiplied or not; the premultiplied
    // base is read in place, the other is converted first.
    const QImage premultiplied = noise(400, 300);
    const PointImage direct(premultiplied, { 200, 150 });
    const PointImage opaque(premultiplied.convertToFormat(QImage::Format_RGB32), { 200, 150 });
    const PointImage converted(premultiplied.convertToFormat(QImage::Format_ARGB32), { 200, 150 });
    for (MosaicStyle style : { MosaicStyle::pixelate, MosaicStyle::blur }) {
        const QRectF rect(23.5, 17, 131, 97);
        const auto a = MosaicTool::createMosaicRegion(rect, { 200, 150 }, direct, 9, style, 7);
        const auto b = MosaicTool::createMosaicRegion(rect, { 200, 150 }, opaque, 9, style, 7);
        const auto c = MosaicTool::createMosaicRegion(rect, { 200, 150 }, converted, 9, style, 7);
        ASSERT_TRUE(a && b && c);
        // Equality is exact, so the path taken for a format must not introduce even a rounding
        // difference.
        EXPECT_EQ(a->pixelatedImage.pixels, b->pixelatedImage.pixels);
        EXPECT_EQ(a->pixelatedImage.pixels, c->pixelatedImage.pixels);
    }
}

TEST(MosaicTest, AnnotationDrawsItsPixelsInItsRectOnly)
{
    // Processed pixels: top half blue, bottom half green.
    QImage pixels(40, 20, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::green);
    QPainter(&pixels).fillRect(QRect(0, 0, 40, 10), Qt::blue);
    const MosaicAnnotation mosaic(QRectF(60, 60, 80, 40), PointImage(pixels, { 80, 40 }), 8, MosaicStyle::pixelate, 12);
    const QImage image = AnnotationRendering::render(mosaic);
    // The 40 x 20 picture is stretched over 80 x 40 points, and its first rows belong at the
    // highest y: blue just under the top edge at 100, green just above the bottom edge at 60.
    EXPECT_TRUE(near(at(image, { 62, 98 }), Qt::blue));
    EXPECT_TRUE(near(at(image, { 138, 62 }), Qt::green));
    EXPECT_TRUE(near(at(image, { 58, 80 }), Qt::white));
    EXPECT_TRUE(near(at(image, { 100, 102 }), Qt::white));

    const auto moved = mosaic.translated({ 10, 0 });
    const auto& m = static_cast<const MosaicAnnotation&>(*moved);
    EXPECT_EQ(m.rect, QRectF(70, 60, 80, 40));
    // An equal cache key means that both annotations share the same pixel data. Moving alone
    // neither copies nor recomputes it, so a moved mosaic still shows what was processed at its
    // old place.
    EXPECT_EQ(m.pixelatedImage.pixels.cacheKey(), mosaic.pixelatedImage.pixels.cacheKey());
    EXPECT_TRUE(*mosaic.withColor(Qt::red) == mosaic);
    EXPECT_TRUE(*mosaic.withLineWidth(3) == mosaic);
    // The rectangle's corner counts as a hit, but one point to its left does not: a mosaic has no
    // hit margin that wide.
    EXPECT_TRUE(mosaic.containsPoint({ 60, 60 }));
    EXPECT_FALSE(mosaic.containsPoint({ 59, 60 }));
}
