/*
 * Checks quarter turns of an image and the parsing of hex colours. The rendering test paints the
 * top edge red and follows where it lands, because sizes alone cannot tell a left turn from a
 * right one.
 */
#include "Utilities/EditorStyleDefaults.h"
#include "Utilities/ImageRotation.h"

#include <gtest/gtest.h>

TEST(ImageRotationTest, TurnsCycleAndRawValuesOutsideTheRangeGiveNone)
{
    ImageRotation r = ImageRotation::none;
    // Four quarter turns in one direction must lead back to the start.
    for (int i = 0; i < 4; ++i) {
        r = ImageRotations::turned(r, true);
    }
    EXPECT_EQ(r, ImageRotation::none);
    EXPECT_EQ(ImageRotations::turned(ImageRotation::none, false), ImageRotation::left);
    EXPECT_EQ(ImageRotations::turned(ImageRotations::turned(ImageRotation::none, false), true), ImageRotation::none);
    EXPECT_EQ(ImageRotations::fromRawValue(4), ImageRotation::none);
    EXPECT_EQ(ImageRotations::fromRawValue(3), ImageRotation::right);
}

TEST(ImageRotationTest, RenderTurnsPixelsAndPointSizes)
{
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    for (int x = 0; x < 300; ++x) {
        image.setPixelColor(x, 0, Qt::red); // the top edge
    }
    // The image has two pixels per point. A quarter turn swaps both sizes, so 300 x 200 pixels at
    // 150 x 100 points become 200 x 300 at 100 x 150.
    const PointImage source(image, QSizeF(150, 100));
    const auto left = ImageRotations::render(ImageRotation::left, source);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->pixels.size(), QSize(200, 300));
    EXPECT_EQ(left->pointSize, QSizeF(100, 150));
    // Turned counter-clockwise, the former top edge is the left edge.
    EXPECT_EQ(left->pixels.pixelColor(0, 150), QColor(Qt::red));
    EXPECT_EQ(left->pixels.pixelColor(199, 150), QColor(Qt::white));
    const auto right = ImageRotations::render(ImageRotation::right, source);
    EXPECT_EQ(right->pixels.pixelColor(199, 150), QColor(Qt::red));
    const auto flipped = ImageRotations::render(ImageRotation::upsideDown, source);
    EXPECT_EQ(flipped->pixels.size(), QSize(300, 200));
    EXPECT_EQ(flipped->pixels.pixelColor(10, 199), QColor(Qt::red));
    const auto same = ImageRotations::render(ImageRotation::none, source);
    // An equal cache key means that the result shares the source's pixels and nothing was copied.
    EXPECT_EQ(same->pixels.cacheKey(), image.cacheKey());
    EXPECT_FALSE(ImageRotations::render(ImageRotation::left, PointImage()));
}

TEST(EditorStyleDefaultsTest, ParsesSixHexDigitsOnly)
{
    // Surrounding white space, one leading # and small letters are accepted; ff, 3b and 30 are
    // 255, 59 and 48.
    EXPECT_EQ(EditorStyleDefaults::color(QStringLiteral(" #ff3b30\n")), QColor(255, 59, 48));
    EXPECT_EQ(EditorStyleDefaults::color(QStringLiteral("FF3B30")), QColor(255, 59, 48));
    // "+F3B30" and "0xFF3B" are six characters long, so a length check followed by a lenient
    // number parser could let them through.
    for (const char* bad : { "##FF3B30", "FFF", "FF3B30AA", "FF3G30", "+F3B30", "0xFF3B", "" }) {
        EXPECT_FALSE(EditorStyleDefaults::color(QString::fromLatin1(bad))) << bad;
    }
    EXPECT_FALSE(EditorStyleDefaults::color(std::nullopt));
    const auto& palette = EditorStyleDefaults::paletteColors();
    EXPECT_EQ(palette[0].name(), QStringLiteral("#ff3b30"));
    EXPECT_EQ(palette[3].name(), QStringLiteral("#ffcc00"));
    EXPECT_EQ(palette[7], QColor(Qt::black));
}
