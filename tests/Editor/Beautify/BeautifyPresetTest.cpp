/*
 * Pins the preset catalogue and everything derived from it: lookup by id, the stored default, the
 * toolbar row, the picker remainder and the promoted order. The expected lists build on one
 * another: two fixed presets lead the row, eight places follow, and the primaries fill whatever
 * the preferred ids leave free. A change to the order or number of primary presets therefore shows
 * up in several tests at once.
 */
#include "Editor/Beautify/BeautifyPreset.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

QStringList ids(const std::vector<BeautifyPreset>& presets)
{
    QStringList out;
    for (const auto& p : presets) {
        out.append(p.id);
    }
    return out;
}

} // namespace

TEST(BeautifyPresetTest, Catalogue)
{
    // Sizes are asserted, not merely expected, because front() and back() below need non-empty
    // lists.
    ASSERT_EQ(BeautifyPreset::primaryPresets().size(), 10u);
    ASSERT_EQ(BeautifyPreset::additionalPresets().size(), 14u);
    ASSERT_EQ(BeautifyPreset::allPresets().size(), 24u);
    EXPECT_EQ(ids(BeautifyPreset::primaryPresets()),
        QStringList({ "transparent", "wallpaper", "peach-blue", "mint-teal", "peach-pink", "blue-purple", "warm-orange",
            "teal-pink", "deep-purple", "neutral-gray" }));
    EXPECT_EQ(BeautifyPreset::additionalPresets().front().id, "aurora");
    EXPECT_EQ(BeautifyPreset::additionalPresets().back().id, "graphite");

    const auto& transparent = BeautifyPreset::transparent();
    EXPECT_TRUE(transparent.isTransparent);
    EXPECT_FALSE(transparent.isWallpaper);
    EXPECT_EQ(transparent.startColor.alpha(), 0);
    EXPECT_TRUE(BeautifyPreset::wallpaper().isWallpaper);
    EXPECT_FALSE(BeautifyPreset::wallpaper().isTransparent);

    struct Colours {
        const char* id;
        QRgb start;
        QRgb end;
    };
    // Colours are written without alpha. QColor::rgb() always reports alpha 255, so 0xFF000000 is
    // added before comparing: 0xFDE8EF becomes 0xFFFDE8EF. That comparison cannot reveal a
    // translucent colour, which is why alpha() is checked separately further down.
    const Colours colours[] = {
        { "peach-blue", 0xFDE8EF, 0xC7D7F2 },
        { "deep-purple", 0x667EEA, 0x764BA2 },
        { "midnight", 0x243B6B, 0x6B4FB3 },
        { "graphite", 0x53565F, 0x1F2430 },
    };
    for (const auto& c : colours) {
        const auto p = BeautifyPreset::preset(QString::fromLatin1(c.id));
        ASSERT_TRUE(p) << c.id;
        EXPECT_EQ(p->startColor.rgb(), 0xFF000000 | c.start) << c.id;
        EXPECT_EQ(p->endColor.rgb(), 0xFF000000 | c.end) << c.id;
    }
    for (const auto& p : BeautifyPreset::allPresets()) {
        if (!p.isTransparent && !p.isWallpaper) {
            EXPECT_EQ(p.angleDegrees, 135) << p.id.toStdString();
            EXPECT_EQ(p.startColor.alpha(), 255);
        }
        EXPECT_FALSE(p.displayName.isEmpty());
    }
    EXPECT_EQ(BeautifyPreset::preset(QStringLiteral("peach-blue"))->displayName, "Peach Blue");
}

TEST(BeautifyPresetTest, LookupAndDefault)
{
    EXPECT_FALSE(BeautifyPreset::preset(std::nullopt));
    // Ids are matched case-sensitively, with no normalising.
    EXPECT_FALSE(BeautifyPreset::preset(QStringLiteral("Peach-Blue")));
    EXPECT_FALSE(BeautifyPreset::preset(QStringLiteral("nope")));

    TestSupport::ScopedDefaults defaults;
    EXPECT_EQ(BeautifyPreset::defaultPreset().id, "transparent");
    defaults.db().setString("lastBeautifyPresetID", "midnight");
    EXPECT_EQ(BeautifyPreset::defaultPreset().id, "midnight");
    // A stored id that matches no preset falls back to transparent instead of failing, and the
    // case-sensitive match makes "MIDNIGHT" such an id.
    defaults.db().setString("lastBeautifyPresetID", "MIDNIGHT");
    EXPECT_EQ(BeautifyPreset::defaultPreset().id, "transparent");

    // Equality is by id only.
    BeautifyPreset a = *BeautifyPreset::preset(QStringLiteral("aurora"));
    BeautifyPreset b = a;
    b.startColor = Qt::black;
    EXPECT_EQ(a, b);
    EXPECT_NE(a, BeautifyPreset::transparent());
}

TEST(BeautifyPresetTest, ToolbarPresets)
{
    const QStringList primaries { "peach-blue", "mint-teal", "peach-pink", "blue-purple", "warm-orange", "teal-pink",
        "deep-purple", "neutral-gray" };
    struct Case {
        QStringList preferred;
        QStringList expected; // after transparent and wallpaper
    };
    // In the second case the repeated "graphite" counts once, "wallpaper" is skipped because it
    // already has its fixed place, and the unknown id is dropped. Two preferred ids remain, so six
    // primaries fill up to eight and the last two fall off. The third case offers nine valid ids,
    // and the ninth, "citrus-glow", is cut.
    const Case cases[] = {
        { {}, primaries },
        { { "graphite", "graphite", "wallpaper", "nothing", "aurora" },
            { "graphite", "aurora", "peach-blue", "mint-teal", "peach-pink", "blue-purple", "warm-orange",
                "teal-pink" } },
        { { "aurora", "sunset-glow", "ocean-blue", "lavender-mist", "forest-mint", "rose-gold", "morning-sky",
              "candy-pop", "citrus-glow" },
            { "aurora", "sunset-glow", "ocean-blue", "lavender-mist", "forest-mint", "rose-gold", "morning-sky",
                "candy-pop" } },
    };
    for (const Case& c : cases) {
        const auto presets = BeautifyPreset::toolbarPresets(c.preferred);
        ASSERT_EQ(presets.size(), 10u);
        EXPECT_EQ(ids(presets), QStringList({ "transparent", "wallpaper" }) + c.expected)
            << c.preferred.join(',').toStdString();
    }
    // The picker offers what the toolbar lacks. Without preferences the toolbar holds exactly the
    // ten primaries, which leaves the additional presets in catalogue order.
    EXPECT_EQ(BeautifyPreset::pickerPresets(BeautifyPreset::toolbarPresets({})), BeautifyPreset::additionalPresets());
}

TEST(BeautifyPresetTest, PromotedToolbarIDs)
{
    const QStringList primaries { "peach-blue", "mint-teal", "peach-pink", "blue-purple", "warm-orange", "teal-pink",
        "deep-purple", "neutral-gray" };
    // The promoted id takes the first of eight places, so only seven primaries fit behind it and
    // "neutral-gray" drops out.
    EXPECT_EQ(
        BeautifyPreset::promotedToolbarPresetIDs("midnight", {}), QStringList { "midnight" } + primaries.mid(0, 7));
    EXPECT_EQ(BeautifyPreset::promotedToolbarPresetIDs("transparent", {}), primaries);
    EXPECT_EQ(BeautifyPreset::promotedToolbarPresetIDs("no-such", {}), primaries);
    // An id already in the row moves to the front without being duplicated, so nothing is pushed
    // off the end.
    const QStringList moved = BeautifyPreset::promotedToolbarPresetIDs("teal-pink", {});
    EXPECT_EQ(moved.size(), 8);
    EXPECT_EQ(moved.front(), "teal-pink");
    EXPECT_EQ(moved.count("teal-pink"), 1);
    EXPECT_TRUE(moved.contains("neutral-gray"));
}
