/*
 * Checks colour-to-hex conversion, the limits on the stored mosaic block size, and cropping in
 * points. Crop rectangles are y-up and get cut to the image, while the pixel checks count rows
 * from the top. Coloured edges in the test image show which part was kept.
 */
#include "Editor/Toolbar/EditorDefaults.h"
#include "Editor/Window/EditorColorHex.h"
#include "Editor/Window/FixedImageCropRenderer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(EditorColorHexTest, ComponentsRoundHalfAwayFromZeroAndAlphaIsIgnored)
{
    // 0.23 x 255 is 58.65, which rounds to 59 or 3B; 0.19 x 255 is 48.45, which gives 48 or 30.
    // The alpha of 0.3 leaves no trace.
    EXPECT_EQ(EditorColorHex::hex(QColor::fromRgbF(1.0f, 0.23f, 0.19f, 0.3f)), QStringLiteral("#FF3B30"));
    EXPECT_EQ(EditorColorHex::hex(QColor::fromRgbF(0.0f, 0.48f, 1.0f)), QStringLiteral("#007AFF"));
    EXPECT_EQ(EditorColorHex::hex(QColor::fromRgbF(0.5f, 0.5f, 0.5f)), QStringLiteral("#808080"));
    EXPECT_EQ(EditorColorHex::hex(QColor(Qt::black)), QStringLiteral("#000000"));
    EXPECT_FALSE(EditorColorHex::hex(QColor()).has_value());
}

TEST(EditorDefaultsTest, MosaicBlockSizeSeed)
{
    TestSupport::ScopedDefaults defaults;
    EXPECT_EQ(Defaults::editorMosaicBlockSize(), 12);
    // Zero and negative values fall back to 12, while positive ones are held between 4 and 48.
    for (const auto& [stored, seeded] :
        std::vector<std::pair<double, double>> { { 0, 12 }, { -3, 12 }, { 2, 4 }, { 20, 20 }, { 100, 48 } }) {
        defaults.db().setDouble(QStringLiteral("mosaicBlockSize"), stored);
        EXPECT_EQ(Defaults::editorMosaicBlockSize(), seeded) << stored;
    }
}

// A 300 x 200 image: red top row, blue left column, the rest grey.
QImage marked()
{
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    for (int x = 0; x < 300; ++x) {
        image.setPixelColor(x, 0, Qt::red);
    }
    for (int y = 1; y < 200; ++y) {
        image.setPixelColor(0, y, Qt::blue);
    }
    return image;
}

TEST(FixedImageCropRendererTest, CropsPixelExactInPoints)
{
    // 2x image: 150 x 100 pt.
    const PointImage image(marked(), QSizeF(150, 100));
    EXPECT_EQ(FixedImageCropRenderer::crop(image, QRectF(0, 0, 150, 100))->pixels.cacheKey(), image.pixels.cacheKey());
    // The rectangle starts at 200, past the 150-point width, so nothing is left to crop.
    EXPECT_FALSE(FixedImageCropRenderer::crop(image, QRectF(200, 0, 10, 10)).has_value());

    // The top 10 pt band (y-up) holds the red row; partly outside on the right.
    const auto top = FixedImageCropRenderer::crop(image, QRectF(100, 90, 80, 10));
    ASSERT_TRUE(top.has_value());
    // Cut at the right edge, 100 to 180 becomes 100 to 150: 50 x 10 points, or 100 x 20 pixels at
    // 2x.
    EXPECT_EQ(top->pointSize, QSizeF(50, 10));
    EXPECT_EQ(top->pixels.size(), QSize(100, 20));
    EXPECT_EQ(top->pixels.pixelColor(10, 0), QColor(Qt::red));
    EXPECT_EQ(top->pixels.pixelColor(10, 1), QColor(Qt::gray));

    // A width of 0.2 still yields one full pixel column instead of an empty image.
    const auto sliver = FixedImageCropRenderer::crop(PointImage::fromPixels(marked()), QRectF(0, 0, 0.2, 50));
    ASSERT_TRUE(sliver.has_value());
    EXPECT_EQ(sliver->pixels.width(), 1);
    EXPECT_EQ(sliver->pixels.pixelColor(0, 10), QColor(Qt::blue));
}

} // namespace
