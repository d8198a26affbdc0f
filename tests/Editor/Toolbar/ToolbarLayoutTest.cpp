/*
 * Checks that a toolbar layout read from or written to the defaults database ends up holding all
 * 30 items once, spread over the primary, side and hidden lists. Stored dictionaries of raw names
 * are repaired on reading without being rewritten, and a layout is also normalised when it is
 * stored. The last test covers the items themselves: raw names, title keys, icons and the tooltips
 * that take their shortcut text from the current bindings.
 */
#include "Editor/Toolbar/EditorDefaults.h"
#include "Editor/Toolbar/ToolbarLayout.h"
#include "support/editor/FakeEditorShortcutHotkeys.h"
#include "support/TestSupport.h"
#include "Utilities/Localizer.h"

#include <gtest/gtest.h>

namespace {

using Item = ToolbarItemID;
using Items = ToolbarLayout::Items;

// Copies the canonical order from one item to another, both ends included. Both must be in the
// order, with from not after to; otherwise the iterators form no valid range, and std::next would
// step past the end if the last item were not found.
Items canonicalRun(Item from, Item to)
{
    const Items& order = ToolbarLayout::canonicalOrder();
    const auto first = std::find(order.begin(), order.end(), from);
    const auto last = std::find(order.begin(), order.end(), to);
    return Items(first, std::next(last));
}

TEST(ToolbarLayoutTest, DefaultHasTwentyThreePrimaryAndSevenSideItems)
{
    TestSupport::ScopedDefaults defaults;
    const ToolbarLayout stored = Defaults::toolbarLayout();
    EXPECT_EQ(stored, ToolbarLayout::defaultLayout());
    EXPECT_EQ(stored.primary.size(), 23u);
    EXPECT_EQ(stored.side.size(), 7u);
    EXPECT_TRUE(stored.hidden.empty());
    EXPECT_EQ(stored.side.back(), Item::confirm);
    // The default is already in normal form, so normalising must leave it untouched.
    EXPECT_EQ(ToolbarLayout::defaultLayout().normalized(), ToolbarLayout::defaultLayout());
}

TEST(ToolbarLayoutTest, NormalisationDropsRepeatsAndPlacesMissingItemsBesideTheirNeighbours)
{
    struct Case {
        const char* name;
        ToolbarLayout::Dictionary stored;
        ToolbarLayout expected;
    };
    // Pen is stored before rectangle, so marker to scrollCapture follow pen, and ellipse, line and
    // arrow follow rectangle. Rotate and the rest come last, not directly after scrollCapture. The
    // second pen and the one in side are dropped because the first place wins.
    const Items afterPen { Item::pen, Item::marker, Item::spotlight, Item::mosaic, Item::eraser, Item::numbered,
        Item::text, Item::emoji, Item::insertImage, Item::colorPicker, Item::magnifier, Item::undo, Item::redo,
        Item::moveSelection, Item::scrollCapture, Item::rectangle, Item::ellipse, Item::line, Item::arrow, Item::rotate,
        Item::beautify, Item::qrCode, Item::ocr, Item::screenshotTranslate, Item::save, Item::upload, Item::pin,
        Item::record, Item::close, Item::confirm };
    Items allCanonical = ToolbarLayout::canonicalOrder();
    // In the second case laserPointer is dropped and hidden beautify draws its neighbours along:
    // rotate goes before it, qrCode to close after it. That gives 19 primary, 1 side and 10 hidden
    // items. An empty dictionary puts all 30 in primary, which is not the default split of 23 and
    // 7.
    const std::vector<Case> cases {
        { "repeats", { { "primary", { "pen", "pen", "rectangle" } }, { "side", { "pen" } }, { "hidden", {} } },
            { afterPen, {}, {} } },
        { "unknown raw value",
            { { "primary", { "rectangle", "laserPointer" } }, { "side", { "confirm" } }, { "hidden", { "beautify" } } },
            { canonicalRun(Item::rectangle, Item::scrollCapture), { Item::confirm },
                { Item::rotate, Item::beautify, Item::qrCode, Item::ocr, Item::screenshotTranslate, Item::save,
                    Item::upload, Item::pin, Item::record, Item::close } } },
        { "empty dictionary", {}, { allCanonical, {}, {} } },
        { "rotate goes before a hidden beautify",
            { { "primary", { "rectangle" } }, { "hidden", { "beautify", "confirm" } } },
            { canonicalRun(Item::rectangle, Item::scrollCapture), {},
                { Item::rotate, Item::beautify, Item::qrCode, Item::ocr, Item::screenshotTranslate, Item::save,
                    Item::upload, Item::pin, Item::record, Item::close, Item::confirm } } },
        { "a capital letter names no item", { { "primary", { "Rectangle" } }, { "side", {} }, { "hidden", {} } },
            { allCanonical, {}, {} } },
    };
    TestSupport::ScopedDefaults defaults;
    for (const Case& c : cases) {
        defaults.db().set(QStringLiteral("editor.toolbarLayout"), UserDefaults::Value(c.stored));
        const ToolbarLayout layout = Defaults::toolbarLayout();
        EXPECT_EQ(layout, c.expected) << c.name;
        EXPECT_EQ(layout.primary.size() + layout.side.size() + layout.hidden.size(), 30u) << c.name;
        // Reading never writes the repaired layout back.
        EXPECT_EQ(defaults.db().stringListMapForKey(QStringLiteral("editor.toolbarLayout")), c.stored) << c.name;
    }
}

// A string or a plain list is not a dictionary, so it counts as no layout and yields the default,
// unlike an empty dictionary, which is repaired item by item.
TEST(ToolbarLayoutTest, AStoredValueOfAnotherKindGivesTheDefault)
{
    TestSupport::ScopedDefaults defaults;
    defaults.db().setString(QStringLiteral("editor.toolbarLayout"), QStringLiteral("rectangle"));
    EXPECT_EQ(Defaults::toolbarLayout(), ToolbarLayout::defaultLayout());
    defaults.db().setStringList(QStringLiteral("editor.toolbarLayout"), { QStringLiteral("rectangle") });
    EXPECT_EQ(Defaults::toolbarLayout(), ToolbarLayout::defaultLayout());
}

TEST(ToolbarLayoutTest, StoringNormalisesAndRoundTrips)
{
    TestSupport::ScopedDefaults defaults;
    Defaults::setToolbarLayout({ { Item::confirm, Item::confirm }, { Item::save }, {} });
    // Looks at the raw database value, because reading through Defaults would normalise again and
    // hide a repeated confirm that had been written.
    const auto stored = defaults.db().stringListMapForKey(QStringLiteral("editor.toolbarLayout"));
    ASSERT_TRUE(stored.has_value());
    // The items that follow save in the canonical order join it in the side strip.
    EXPECT_EQ(stored->value(QStringLiteral("side")), (QStringList { "save", "upload", "pin", "record", "close" }));
    EXPECT_EQ(stored->value(QStringLiteral("primary")).count(QStringLiteral("confirm")), 1);
    const ToolbarLayout read = Defaults::toolbarLayout();
    EXPECT_EQ(read.side, (Items { Item::save, Item::upload, Item::pin, Item::record, Item::close }));
    EXPECT_EQ(ToolbarLayout::fromDictionary(read.dictionary()), read);
}

TEST(ToolbarItemsTest, RawValuesTitlesToolsAndTooltips)
{
    TestSupport::ScopedDefaults defaults;
    FakeEditorShortcutHotkeys hotkeys;
    EXPECT_EQ(rawValue(Item::screenshotTranslate), QStringLiteral("screenshotTranslate"));
    EXPECT_FALSE(fromRawValue<Item>(QStringLiteral("Confirm")).has_value());
    // QRCode, OCR and Cancel cannot be had by capitalising the first letter of the raw name, as
    // InsertImage can, so these items need keys of their own.
    EXPECT_EQ(ToolbarItems::titleKey(Item::qrCode), QStringLiteral("tipQRCode"));
    EXPECT_EQ(ToolbarItems::titleKey(Item::ocr), QStringLiteral("tipOCR"));
    EXPECT_EQ(ToolbarItems::titleKey(Item::close), QStringLiteral("tipCancel"));
    EXPECT_EQ(ToolbarItems::titleKey(Item::insertImage), QStringLiteral("tipInsertImage"));

    int tools = 0;
    for (const Item item : allCases<Item>()) {
        tools += ToolbarItems::selectsTool(item) ? 1 : 0;
        EXPECT_FALSE(ToolbarItems::iconImage(item, 18).isNull()) << rawValue(item).toStdString();
    }
    EXPECT_EQ(tools, 13);
    EXPECT_FALSE(ToolbarItems::selectsTool(Item::scrollCapture));
    EXPECT_EQ(ToolbarItems::selectedColor(Item::close), ToolbarIconColor::dangerRed);
    EXPECT_EQ(ToolbarItems::selectedColor(Item::undo), ToolbarIconColor::label);

    const QString rectangle = ToolbarItems::tooltip(Item::rectangle, hotkeys);
    EXPECT_TRUE(rectangle.endsWith(QStringLiteral(" (R)"))) << rectangle.toStdString();
    // Spotlight has no default binding, so its tooltip is the bare title, without empty brackets.
    EXPECT_EQ(ToolbarItems::tooltip(Item::spotlight, hotkeys), ToolbarItems::localizedTitle(Item::spotlight));
    EXPECT_EQ(ToolbarItems::tooltip(Item::moveSelection, hotkeys), ToolbarItems::localizedTitle(Item::moveSelection));
    // Confirm has no binding by default either, yet its tooltip still shows a shortcut, taken from
    // a localised default text.
    EXPECT_TRUE(ToolbarItems::tooltip(Item::confirm, hotkeys)
                    .endsWith(QStringLiteral(" (")
                        + Localizer::string(QStringLiteral("clipboardShortcutDefaultDisplay")) + QLatin1Char(')')));
    EXPECT_EQ(ToolbarItems::tooltip(Item::save, hotkeys), ToolbarItems::localizedTitle(Item::save) + " (Ctrl+S)");
    // A title equal to its key would mean that the lookup had found no translation.
    EXPECT_NE(ToolbarItems::localizedTitle(Item::close), QStringLiteral("tipCancel"));
}

} // namespace
