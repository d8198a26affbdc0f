/*
 * Checks how the editor's starting style is built from stored settings: a colour text counts only
 * as six hex digits with at most one leading hash, and unusable or absent values give way to
 * fallbacks. The style test reads the style once before anything is stored and again after good
 * and bad values were written. The last test checks that a quarter turn swaps an image's pixel
 * width and height.
 */
#include "Editor/Window/EditorStyle.h"
#include "Utilities/EditorStyleDefaults.h"
#include "Utilities/ImageRotation.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(EditorStyleSeedTest, HexTextsParseOnlyAsSixHexDigits)
{
    const QColor red = QColor::fromRgb(255, 59, 48);
    // An empty second value means the text must be refused. The signed and "0x" texts are six
    // characters long as well, so a length check followed by a lenient number parser would wrongly
    // accept them.
    const std::vector<std::pair<std::optional<QString>, std::optional<QColor>>> cases {
        { QStringLiteral(" #ff3b30\n"), red },
        { QStringLiteral("FF3B30"), red },
        { QStringLiteral("##FF3B30"), std::nullopt },
        { QStringLiteral("FF3"), std::nullopt },
        { QStringLiteral("#FF3B30AA"), std::nullopt },
        { QStringLiteral("FF3G30"), std::nullopt },
        { QStringLiteral("+FF3B3"), std::nullopt },
        { QStringLiteral("-FF3B3"), std::nullopt },
        { QStringLiteral("0xFF3B"), std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (const auto& [text, expected] : cases) {
        const auto color = EditorStyleDefaults::color(text);
        EXPECT_EQ(color.has_value(), expected.has_value()) << text.value_or("(none)").toStdString();
        // Both optionals must hold a value before they are dereferenced; a mismatch has already
        // been reported by the check above.
        if (color && expected) {
            EXPECT_EQ(color->rgba(), expected->rgba());
        }
    }
}

TEST(EditorStyleSeedTest, TheRememberedStyleWithItsFallbacks)
{
    TestSupport::ScopedDefaults defaults;
    const auto& palette = EditorStyleDefaults::paletteColors();
    // Nothing has been stored at this point, so the four values below are the fallbacks.
    EditorStyle style = EditorStyle::remembered();
    EXPECT_EQ(style.color, palette[0]);
    EXPECT_EQ(style.markerColor, palette[3]);
    EXPECT_EQ(style.mosaicBlockSize, 12);
    EXPECT_EQ(style.arrowStyle, ArrowStyle::tapered);

    defaults.db().setString(QStringLiteral("lastEditorColorHex"), QStringLiteral("+FF3B3"));
    defaults.db().setString(QStringLiteral("lastMarkerColorHex"), QStringLiteral("#00D46A"));
    defaults.db().setString(QStringLiteral("lastArrowStyle"), QStringLiteral("curly"));
    defaults.db().setDouble(QStringLiteral("mosaicBlockSize"), 100);
    defaults.db().setBool(QStringLiteral("lastTextCallout"), true);
    style = EditorStyle::remembered();
    EXPECT_EQ(style.color, palette[0]);
    EXPECT_EQ(style.markerColor, QColor(0, 0xD4, 0x6A));
    EXPECT_EQ(style.arrowStyle, ArrowStyle::tapered);
    // A number out of range is limited, not dropped: 100 becomes 48 and not the fallback of 12.
    EXPECT_EQ(style.mosaicBlockSize, 48);
    EXPECT_TRUE(style.textCallout);
}

TEST(EditorStyleSeedTest, ALeftTurnSwapsThePixelSize)
{
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::gray);
    const auto turned = ImageRotations::render(ImageRotation::left, PointImage::fromPixels(image));
    ASSERT_TRUE(turned.has_value());
    EXPECT_EQ(turned->pixels.size(), QSize(200, 300));
}

} // namespace
