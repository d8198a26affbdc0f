/*
 * Checks hex colour parsing and formatting, the mosaic block size limits, quarter turns and
 * cropping. The colour tests run in both directions, from text to an optional colour and back. The
 * image tests share one picture with a red top row and a blue left column, so the place where each
 * edge ends up shows the direction of a turn or the origin of a crop. Operations that change
 * nothing must return the same pixel data, compared by cache key.
 */
#include "Editor/Window/EditorDefaults.h"
#include "Editor/Window/EditorStyleDefaults.h"
#include "Editor/Window/FixedImageCropRenderer.h"
#include "Editor/Window/ImageRotation.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(EditorStyleDefaultsTest, HexTextsParseOnlyAsSixHexDigits)
{
    const QColor red = QColor::fromRgb(255, 59, 48);
    // Whitespace around the text and one leading # are accepted, then exactly six hex digits must
    // remain. The signed and 0x entries have six characters as well; they are listed because
    // common number parsers would accept them.
    const std::vector<std::pair<std::optional<QString>, std::optional<QColor>>> cases {
        { QStringLiteral(" #ff3b30\n"), red },
        { QStringLiteral("FF3B30"), red },
        { QStringLiteral("#FF3B30"), red },
        { QStringLiteral("##FF3B30"), std::nullopt },
        { QStringLiteral("FF3"), std::nullopt },
        { QStringLiteral("#FF3B30AA"), std::nullopt },
        { QStringLiteral("FF3G30"), std::nullopt },
        { QStringLiteral("+FF3B3"), std::nullopt },
        { QStringLiteral("-FF3B3"), std::nullopt },
        { QStringLiteral("0xFF3B"), std::nullopt },
        { QStringLiteral("FF 3B3"), std::nullopt },
        { QStringLiteral(""), std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (const auto& [text, expected] : cases) {
        const auto color = EditorStyleDefaults::colorFromHex(text);
        // Presence is compared first, so a text wrongly accepted or refused is reported by name;
        // the colours are compared only when both sides have one.
        EXPECT_EQ(color.has_value(), expected.has_value()) << text.value_or("(none)").toStdString();
        if (color && expected) {
            EXPECT_EQ(color->rgba(), expected->rgba());
        }
    }
}

TEST(EditorStyleDefaultsTest, PaletteAndHexRoundTrip)
{
    const QStringList expected { "#FF3B30", "#007AFF", "#00D46B", "#FFCC00", "#D77757", "#FFFFFF", "#808080",
        "#000000" };
    // The expected texts are matched by index, so a change to the palette's order or length has to
    // be repeated in the list above.
    const auto& palette = EditorStyleDefaults::paletteColors();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        EXPECT_EQ(EditorStyleDefaults::hexFromColor(palette[i]), expected[static_cast<qsizetype>(i)]) << i;
    }
    EXPECT_FALSE(EditorStyleDefaults::hexFromColor(QColor()).has_value());
    // The component alpha of 0.3 is dropped, so a translucent colour gives the same text as the
    // opaque one.
    EXPECT_EQ(EditorStyleDefaults::hexFromColor(QColor::fromRgbF(1.0f, 0.23f, 0.19f, 0.3f)), QStringLiteral("#FF3B30"));
}

TEST(EditorStyleDefaultsTest, MosaicBlockSizeSeed)
{
    TestSupport::ScopedDefaults defaults;
    EXPECT_EQ(Defaults::editorMosaicBlockSize(), 12);
    // The stored number is left unchecked when set and is corrected on reading: 2 comes back as 4,
    // 100 as 48, and 0 or less as the default 12.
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
    // Starts at row 1 so that the shared corner pixel stays red.
    for (int y = 1; y < 200; ++y) {
        image.setPixelColor(0, y, Qt::blue);
    }
    return image;
}

TEST(ImageRotationTest, TurnsAndRenders)
{
    using R = ImageRotation;
    // Four turns in the same direction must come full circle.
    R r = R::none;
    for (int i = 0; i < 4; ++i) {
        r = ImageRotations::turned(r, false);
    }
    EXPECT_EQ(r, R::none);
    EXPECT_EQ(ImageRotations::turned(R::none, false), R::left);
    EXPECT_EQ(ImageRotations::turned(R::none, true), R::right);
    EXPECT_EQ(ImageRotations::turned(ImageRotations::turned(R::none, false), true), R::none);
    // Raw value 3 is the right turn and 4 is already out of range, so an unknown stored number
    // gives no rotation instead of a wrong one.
    EXPECT_FALSE(ImageRotations::fromRawValue(4).has_value());
    EXPECT_EQ(ImageRotations::fromRawValue(3), R::right);

    const PointImage image(marked(), QSizeF(150, 100));
    EXPECT_EQ(ImageRotations::render(R::none, image)->pixels.cacheKey(), image.pixels.cacheKey());

    const auto left = ImageRotations::render(R::left, image);
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(left->pixels.size(), QSize(200, 300));
    // The point size turns along with the pixels, from 150 x 100 to 100 x 150, which keeps the
    // image at 2x.
    EXPECT_EQ(left->pointSize, QSizeF(100, 150));
    // The former top edge (red) is now the left edge; the former left edge the bottom.
    EXPECT_EQ(left->pixels.pixelColor(0, 150), QColor(Qt::red));
    // A left turn moves source pixel (x, y) to (y, 299 - x). The blue pixel (0, 100) therefore
    // lands at (100, 299), and the red pixel (149, 0) at (0, 150).
    EXPECT_EQ(left->pixels.pixelColor(100, 299), QColor(Qt::blue));

    const auto upsideDown = ImageRotations::render(R::upsideDown, image);
    ASSERT_TRUE(upsideDown.has_value());
    EXPECT_EQ(upsideDown->pixels.size(), QSize(300, 200));
    // Half a turn moves (x, y) to (299 - x, 199 - y), so the red top row becomes row 199.
    EXPECT_EQ(upsideDown->pixels.pixelColor(150, 199), QColor(Qt::red));

    const auto right = ImageRotations::render(R::right, image);
    ASSERT_TRUE(right.has_value());
    // A right turn moves (x, y) to (199 - y, x), which puts the red row in the last column.
    EXPECT_EQ(right->pixels.pixelColor(199, 150), QColor(Qt::red));
    // An empty image cannot be turned and gives no value.
    EXPECT_FALSE(ImageRotations::render(R::left, PointImage()).has_value());
}

TEST(FixedImageCropRendererTest, CropsPixelExactInPoints)
{
    // 2x image: 150 x 100 pt.
    const PointImage image(marked(), QSizeF(150, 100));
    EXPECT_EQ(FixedImageCropRenderer::crop(image, QRectF(0, 0, 150, 100))->pixels.cacheKey(), image.pixels.cacheKey());
    // Entirely to the right of the 150-point width, so there is no overlap.
    EXPECT_FALSE(FixedImageCropRenderer::crop(image, QRectF(200, 0, 10, 10)).has_value());

    // The top 10 pt band (y-up) holds the red row; partly outside on the right.
    const auto top = FixedImageCropRenderer::crop(image, QRectF(100, 90, 80, 10));
    ASSERT_TRUE(top.has_value());
    EXPECT_EQ(top->pointSize, QSizeF(50, 10));
    // The 50 x 10 points left after cutting at the right edge are 100 x 20 pixels. Row 0 is the
    // red line and row 1 already grey, so an offset of a single pixel would show.
    EXPECT_EQ(top->pixels.size(), QSize(100, 20));
    EXPECT_EQ(top->pixels.pixelColor(10, 0), QColor(Qt::red));
    EXPECT_EQ(top->pixels.pixelColor(10, 1), QColor(Qt::gray));

    const auto sliver = FixedImageCropRenderer::crop(PointImage::fromPixels(marked()), QRectF(0, 0, 0.2, 50));
    ASSERT_TRUE(sliver.has_value());
    // A fifth of a point is widened to one whole pixel, and it must be the blue first column.
    EXPECT_EQ(sliver->pixels.width(), 1);
    EXPECT_EQ(sliver->pixels.pixelColor(0, 10), QColor(Qt::blue));
}

} // namespace
