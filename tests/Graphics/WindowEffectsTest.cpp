#include "Graphics/WindowEffects.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

PointImage solid(QSize pixels, QSizeF points, QColor color)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return PointImage(image, points);
}

int alphaAt(const PointImage& image, int x, int y)
{
    return qAlpha(image.pixels.pixel(x, y));
}

} // namespace

TEST(WindowEffectsTest, ShadowLayersAndPadding)
{
    struct Case {
        double size;
        WindowEffects::EdgeInsets padding;
    };
    const Case cases[] = {
        { 22, { 19, 19, 25, 19 } },
        { 24, { 20, 20, 26, 20 } },
        { 0, { 0, 0, 0, 0 } },
        { -3, { 0, 0, 0, 0 } },
        { NAN, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowEffects::shadowPadding(c.size), c.padding) << c.size;
    }

    const auto l22 = WindowEffects::layers(22);
    ASSERT_EQ(l22.size(), 3u);
    EXPECT_NEAR(l22[0].blur, 9.9, 1e-9);
    EXPECT_EQ(l22[0].offset, QSizeF(0, 0));
    EXPECT_NEAR(l22[1].blur, 11.44, 1e-9);
    EXPECT_NEAR(l22[1].opacity, 0.56, 1e-9);
    EXPECT_NEAR(l22[1].offset.height(), -5.28, 1e-9);
    EXPECT_NEAR(l22[2].blur, 2.64, 1e-9);
    EXPECT_NEAR(l22[2].offset.height(), -1.54, 1e-9);
    const auto outsets = WindowEffects::shadowOutsets(l22);
    EXPECT_NEAR(outsets.left, 18.728, 1e-9);
    EXPECT_NEAR(outsets.right, 18.728, 1e-9);
    EXPECT_NEAR(outsets.top, 18.728, 1e-9);
    EXPECT_NEAR(outsets.bottom, 24.008, 1e-9);

    // Small sizes: the contact layer keeps a blur of 2 and drops by exactly 1.
    const auto l10 = WindowEffects::layers(10);
    ASSERT_EQ(l10.size(), 3u);
    EXPECT_EQ(l10[2].blur, 2.0);
    EXPECT_EQ(l10[2].offset, QSizeF(0, -1));
    EXPECT_TRUE(WindowEffects::layers(0).empty());
    EXPECT_TRUE(WindowEffects::layers(NAN).empty());
    EXPECT_EQ(WindowEffects::shadowOutsets({}), WindowEffects::Outsets {});
}

TEST(WindowEffectsTest, WithShadowSizeZeroReturnsTheImage)
{
    const PointImage image = solid({ 20, 10 }, { 10, 5 }, Qt::red);
    const PointImage out = WindowEffects::withShadow(image, 0);
    EXPECT_EQ(out.pixels.cacheKey(), image.pixels.cacheKey());
    EXPECT_EQ(out.pointSize, image.pointSize);
}

TEST(WindowEffectsTest, WithShadowPlacesTheImageAndCastsTheShadowDownward)
{
    const PointImage image = solid({ 200, 120 }, { 100, 60 }, QColor(255, 0, 0));
    const PointImage out = WindowEffects::withShadow(image, 22);
    // Padding top 19, left 19, bottom 25, right 19 at 2 px per point.
    EXPECT_EQ(out.pointSize, QSizeF(138, 104));
    EXPECT_EQ(out.pixels.size(), QSize(276, 208));
    // The window is drawn unchanged at (38, 38) px from the top left.
    EXPECT_EQ(out.pixels.pixel(38, 38), qRgb(255, 0, 0));
    EXPECT_EQ(out.pixels.pixel(237, 157), qRgb(255, 0, 0));
    EXPECT_NE(out.pixels.pixel(37, 37), qRgb(255, 0, 0));
    // The shadow falls below the window (y down in pixels) more than above it.
    const int below = alphaAt(out, 138, 158 + 12);
    const int above = alphaAt(out, 138, 37 - 12);
    EXPECT_GT(below, above);
    EXPECT_GT(below, 40);
    EXPECT_EQ(qRed(out.pixels.pixel(138, 170)), 0); // black shadow
    // It fades out toward the padding's outer edge.
    EXPECT_LT(alphaAt(out, 1, 1), 8);
    EXPECT_LT(alphaAt(out, 138, 1), alphaAt(out, 138, 30));
}

TEST(WindowEffectsTest, ShadowIsErasedUnderTheWindowByItsOwnAlpha)
{
    QImage pixels(100, 60, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(QColor(0, 0, 255, 128));
    const PointImage out = WindowEffects::withShadow(PointImage(pixels, { 100, 60 }), 30);
    const auto pad = WindowEffects::shadowPadding(30);
    const QRgb centre = out.pixels.pixel(static_cast<int>(pad.left) + 50, static_cast<int>(pad.top) + 30);
    // Each layer is cast from half alpha and half of it is erased again under
    // the window: 0.05, 0.14 and 0.06 stacked give 0.232; the window over that
    // gives 0.5 + 0.5 * 0.232 = 0.616. Without the erase it would be 0.715.
    EXPECT_NEAR(qAlpha(centre), 157, 3);
    EXPECT_EQ(qBlue(centre), 128);
    EXPECT_EQ(qRed(centre), 0);
}

TEST(WindowEffectsTest, ShadowShowsThroughTranslucentPartsOfOpaqueRows)
{
    // Opaque white with a translucent band in the middle of every row, and a
    // fully opaque top row: the shadow is seen only through the band.
    QImage pixels(300, 120, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::white);
    QPainter painter(&pixels);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(130, 10, 40, 110), QColor(128, 128, 128, 128));
    painter.end();
    const PointImage out = WindowEffects::withShadow(PointImage(pixels, { 300, 120 }), 30);
    const auto pad = WindowEffects::shadowPadding(30);
    auto at
        = [&](int x, int y) { return out.pixels.pixel(static_cast<int>(pad.left) + x, static_cast<int>(pad.top) + y); };
    EXPECT_EQ(at(60, 60), qRgb(255, 255, 255));
    EXPECT_EQ(at(240, 60), qRgb(255, 255, 255));
    EXPECT_EQ(at(150, 5), qRgb(255, 255, 255));
    // Under the band the shadow darkens and adds alpha: more than the band's own 128.
    EXPECT_GT(qAlpha(at(150, 60)), 150);
    EXPECT_EQ(qRed(at(150, 60)), 64); // the band's own premultiplied grey over black
}

TEST(WindowEffectsTest, RoundedCornersCutOnlyTheCorners)
{
    const PointImage image = solid({ 200, 120 }, { 100, 60 }, Qt::green);
    const PointImage rounded = WindowEffects::roundedCorners(image, 16);
    ASSERT_EQ(rounded.pixels.size(), QSize(200, 120));
    EXPECT_EQ(rounded.pointSize, image.pointSize);
    for (QPoint corner : { QPoint(0, 0), QPoint(199, 0), QPoint(0, 119), QPoint(199, 119), QPoint(4, 4) }) {
        EXPECT_EQ(alphaAt(rounded, corner.x(), corner.y()), 0) << corner.x() << "," << corner.y();
    }
    EXPECT_EQ(alphaAt(rounded, 100, 60), 255);
    EXPECT_EQ(alphaAt(rounded, 100, 0), 255); // top edge beyond the corner tiles
    EXPECT_EQ(alphaAt(rounded, 20, 20), 255); // inside the 32 px curve

    // A radius beyond half the shorter side rounds with exactly half of it.
    const PointImage stadium = WindowEffects::roundedCorners(image, 1000);
    EXPECT_EQ(alphaAt(stadium, 10, 10), 0);
    EXPECT_EQ(alphaAt(stadium, 3, 60), 255);
    EXPECT_EQ(alphaAt(stadium, 60, 1), 255);

    // Radius 0 keeps every pixel.
    const PointImage square = WindowEffects::roundedCorners(image, 0);
    EXPECT_EQ(square.pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied), image.pixels);
}

TEST(WindowEffectsTest, ShouldBorrowDirectWindowAlpha)
{
    const QRectF display(0, 0, 1440, 900);
    struct Case {
        QRectF capture;
        bool borrow;
    };
    const Case cases[] = {
        { { 0.5, 30, 1439, 850 }, false }, // fills the display: round the crop instead
        { { 0.5, 30, 1439, 800 }, true }, // 800 < 810
        { { 0, 0, 0, 500 }, true }, // no width
        { { 100, 100, 400, 300 }, true }, // an ordinary window
        { { 2, 0, 1438, 900 }, true }, // left edge more than 1 point in
        { { 1440 + 0.5, 30, 1439, 850 }, true }, // no overlap
        { { 1439.5, 880, -1439, -850 }, false }, // standardised first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WindowEffects::shouldBorrowDirectWindowAlpha(c.capture, display), c.borrow) << c.capture.x();
    }
    EXPECT_TRUE(WindowEffects::shouldBorrowDirectWindowAlpha({ 0, 0, 100, 100 }, { 0, 0, INFINITY, 100 }));
}

TEST(WindowEffectsTest, AlphaAnalysisCountsPixelsFromAlphaFour)
{
    QImage image(10, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setPixel(1, 1, qRgba(0, 0, 0, 3));
    image.setPixel(2, 3, qRgba(0, 0, 0, 4));
    image.setPixel(6, 5, qRgba(0, 0, 0, 200));
    const auto analysis = WindowEffects::alphaMaskAnalysis(image, 10, 8);
    ASSERT_TRUE(analysis);
    ASSERT_TRUE(analysis->visibleBounds);
    EXPECT_EQ(*analysis->visibleBounds, QRect(2, 3, 5, 3));
    EXPECT_EQ(analysis->mask.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(analysis->mask.constScanLine(5)[6], 200);

    image.fill(Qt::transparent);
    const auto empty = WindowEffects::alphaMaskAnalysis(image, 10, 8);
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->visibleBounds);
    EXPECT_FALSE(WindowEffects::isReliableWindowAlphaMask(*empty));
    EXPECT_FALSE(WindowEffects::alphaMaskAnalysis(image, 0, 8));
}

TEST(WindowEffectsTest, AlphaIsBorrowedOnlyWithinTheEdgeTolerance)
{
    const PointImage target = solid({ 300, 200 }, { 300, 200 }, QColor(10, 20, 30));

    // No alpha channel: nothing.
    QImage opaque(300, 200, QImage::Format_RGB32);
    opaque.fill(Qt::white);
    EXPECT_FALSE(WindowEffects::applyingAlphaMask(PointImage(opaque, { 300, 200 }), target));

    // Visible pixels 10 px short of the left edge (tolerance max(4, ceil(2)) = 4): nothing.
    // Exactly 4 px short on every side: still trusted.
    for (int inset : { 10, 5, 4, 0 }) {
        QImage source(300, 200, QImage::Format_ARGB32_Premultiplied);
        source.fill(Qt::transparent);
        QPainter(&source).fillRect(QRect(inset, inset, 300 - 2 * inset, 200 - 2 * inset), Qt::white);
        const auto out = WindowEffects::applyingAlphaMask(PointImage(source, { 300, 200 }), target);
        EXPECT_EQ(out.has_value(), inset <= 4) << inset;
    }

    // A source whose only transparent pixels are its rounded corners.
    const PointImage source = WindowEffects::roundedCorners(solid({ 300, 200 }, { 300, 200 }, Qt::white), 16);
    const auto out = WindowEffects::applyingAlphaMask(source, target);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->pointSize, target.pointSize);
    EXPECT_EQ(alphaAt(*out, 0, 0), 0);
    EXPECT_EQ(alphaAt(*out, 299, 199), 0);
    EXPECT_EQ(out->pixels.pixel(150, 100), qRgb(10, 20, 30));
}

TEST(WindowEffectsTest, ClipCutsDrawnContentToTheAlpha)
{
    // Left half opaque, right half transparent.
    QImage maskPixels(20, 10, QImage::Format_ARGB32_Premultiplied);
    maskPixels.fill(Qt::transparent);
    QPainter(&maskPixels).fillRect(QRect(0, 0, 10, 10), Qt::black);

    QImage layer(60, 40, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::red);
    {
        QPainter painter(&layer);
        EXPECT_TRUE(WindowEffects::clip(painter, PointImage(maskPixels, { 20, 10 }), QRectF(10, 10, 40, 20)));
    }
    EXPECT_EQ(layer.pixel(15, 20), qRgb(255, 0, 0)); // under the opaque half
    EXPECT_EQ(qAlpha(layer.pixel(45, 20)), 0); // under the transparent half
    EXPECT_EQ(qAlpha(layer.pixel(5, 5)), 0); // outside the rectangle
    EXPECT_EQ(qAlpha(layer.pixel(55, 35)), 0);

    // Alpha zero everywhere still clips: everything goes.
    QImage clear(20, 10, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    layer.fill(Qt::red);
    {
        QPainter painter(&layer);
        EXPECT_TRUE(WindowEffects::clip(painter, PointImage(clear, { 20, 10 }), QRectF(10, 10, 40, 20)));
    }
    EXPECT_EQ(qAlpha(layer.pixel(20, 20)), 0);

    QPainter painter(&layer);
    EXPECT_FALSE(WindowEffects::clip(painter, PointImage(), QRectF(0, 0, 10, 10)));
}
