/*
 * Checks which items the status menu holds and when it is rebuilt. A menu is flattened to a list
 * of strings and compared with titles built from the localised strings, so the expected text
 * follows the language in force. One test changes the history settings and asks for a new menu
 * itself; the other changes hot keys and the language and waits for the controller to replace its
 * menu.
 */
#include "App/StatusBarController.h"

#include "Utilities/Defaults.h"
#include "Utilities/DefaultsLanguage.h"
#include "Utilities/Localizer.h"
#include "Utilities/NotificationNames.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

// Keeps the menu's order, separators included, so an index is a position: 0 is the screenshot
// item, 2 the recording item.
QStringList layout(const QMenu& menu)
{
    QStringList items;
    for (const QAction* action : menu.actions()) {
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return items;
}

// Qt shows what follows a tab in an action's text as its shortcut. The string is looked up at each
// call, so the same key gives another title after a language change.
QString title(const char* key, const char* shortcut = nullptr)
{
    const QString text = Localizer::string(QLatin1String(key));
    return shortcut ? text + QLatin1Char('\t') + QLatin1String(shortcut) : text;
}

} // namespace

TEST(StatusMenu, ThirteenPositionsWithTheHistoryAndElevenWithout)
{
    TestSupport::ScopedDefaults defaults;
    Defaults::setHistoryCacheEnabled(true);
    int screenshots = 0;
    StatusBarController::Callbacks callbacks;
    callbacks.onTakeScreenshot = [&] { ++screenshots; };
    StatusBarController controller(callbacks, nullptr);
    const QStringList expected {
        title("takeScreenshot", "Ctrl, Ctrl"),
        title("takeFullScreenScreenshot"),
        title("record"),
        title("mergeImages"),
        title("uploadFilesMenu"),
        title("colorPicker"),
        QStringLiteral("-"),
        title("historyPanelMenu"),
        QStringLiteral("-"),
        title("settings", "Ctrl+,"),
        title("checkForUpdatesMenu"),
        QStringLiteral("-"),
        title("quitApp", "Ctrl+Q"),
    };
    EXPECT_EQ(layout(*controller.menu()), expected);
    controller.menu()->actions().first()->trigger();
    EXPECT_EQ(screenshots, 1);

    Defaults::setHistoryCacheEnabled(false);
    Defaults::setClipboardTextCacheEnabled(false);
    // Rebuilt by a direct call, so no wait is needed. The history item goes with one separator: 13
    // entries become 11, and three separators become two.
    controller.setupMenu();
    const QStringList without = layout(*controller.menu());
    EXPECT_EQ(without.size(), 11);
    EXPECT_EQ(without.count(QStringLiteral("-")), 2);
    EXPECT_FALSE(without.contains(title("historyPanelMenu")));

    // A favourite brings the history back.
    callbacks.hasFavoriteHistoryEntries = [] { return true; };
    // Both caches are still off here, so the favourite alone accounts for the two extra entries.
    StatusBarController withFavourite(callbacks, nullptr);
    EXPECT_EQ(layout(*withFavourite.menu()).size(), 13);
}

TEST(StatusMenu, ShortcutsAndLanguageChangesRebuildTheMenu)
{
    TestSupport::ScopedDefaults defaults;
    StatusBarController controller({}, nullptr);
    // Kept only to compare addresses; the old menu must not be used once it has been replaced.
    const QMenu* before = controller.menu();

    defaults.db().setInteger(QStringLiteral("screenshotHotkeyKeyCode"), 18);
    defaults.db().setInteger(QStringLiteral("screenshotHotkeyModifiers"), 0x1200);
    defaults.db().setInteger(QStringLiteral("recordHotkeyKeyCode"), 110);
    defaults.db().setInteger(QStringLiteral("recordHotkeyModifiers"), 0x100);
    NotificationCenter::defaultCenter().post(NotificationNames::hotkeyDidChange);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return controller.menu() != before; }));
    const QStringList items = layout(*controller.menu());
    EXPECT_EQ(items[0], title("takeScreenshot", "Shift+Super+1"));
    EXPECT_EQ(items[2], title("record")) << "a key without a name shows no shortcut";

    // Taken before the switch to French, because title() would look up the French text afterwards.
    const QString englishTitle = title("takeScreenshot", "Shift+Super+1");
    const QMenu* english = controller.menu();
    Defaults::setLanguage(AppLanguage::fr);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return controller.menu() != english; }));
    EXPECT_EQ(layout(*controller.menu())[0], title("takeScreenshot", "Shift+Super+1"));
    EXPECT_NE(layout(*controller.menu())[0], englishTitle);
    Defaults::setLanguage(AppLanguage::en);
}
