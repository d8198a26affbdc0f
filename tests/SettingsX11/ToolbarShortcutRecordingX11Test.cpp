/*
 * Records editor shortcuts on the toolbar settings tab with keys typed on an X server, and checks
 * bindings, alerts, menus and hot keys. A recording starts with a click on an item's tile, or on
 * the pane's select button, and lasts as long as the pane's recordingAction() holds a value. Most
 * items would be free to share one storage, but two kinds are visible here: the rectangle's
 * binding goes into the editor's shortcut configuration, while save and confirm write the key code
 * and modifier pairs of global settings. However a recording ends, the key monitor must be gone
 * and the hot key manager must have its registrations back.
 */
#include "SettingsWindowX11Fixture.h"

#include "Editor/Toolbar/EditorDefaults.h"
#include "Editor/Toolbar/EditorShortcutRegistry.h"
#include "Editor/Toolbar/HotkeyManagerShortcutNames.h"
#include "Platform/NotificationCenter.h"
#include "Settings/EditorShortcutActionButton.h"
#include "Settings/SettingsView.h"
#include "Settings/ToolbarItemTile.h"
#include "Settings/ToolbarSettingsPane.h"
#include "Settings/ToolbarSlotGridView.h"
#include "Trigger/HotkeyManager.h"
#include "Utilities/Localizer.h"
#include "Utilities/NotificationNames.h"
#include "support/TestSupport.h"
#include "support/x11/XTestKeyboard.h"

#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using namespace TestSupport::EvdevKeycode;

// These are the codes as they are stored, not the X keycodes that are typed: typing f5 stores 96,
// and Control is stored as 0x100.
constexpr quint32 kF5 = 96;
constexpr quint32 kF6 = 97;
constexpr quint32 kR = 15;
constexpr quint32 kCommand = 0x100;

EditorShortcutAction toolbar(ToolbarItemID item)
{
    return EditorShortcutAction::toolbar(item);
}

QStringList menuTexts(QMenu* menu)
{
    // Entries are compared by their visible text, so expected values have to come from Localizer
    // as well.
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        texts << action->text();
    }
    return texts;
}

class ToolbarShortcutRecordingX11Test : public SettingsWindowX11Fixture {
protected:
    void SetUp() override { openOn(SettingsTab::toolbar); }

    ToolbarSettingsPane& pane() { return *controller_->settingsView()->toolbarPane(); }

    ToolbarItemTile* tile(ToolbarItemID item)
    {
        // An item may sit in the primary, side or hidden grid, so all three are searched. The
        // result is null when none of them holds it.
        for (ToolbarSlotGridView* grid : { pane().primaryGrid(), pane().sideGrid(), pane().hiddenGrid() }) {
            if (ToolbarItemTile* found = grid->tile(item)) {
                return found;
            }
        }
        return nullptr;
    }

    // Clicks the item's tile and types the keys; true once the recording ended.
    bool record(ToolbarItemID item, std::initializer_list<xcb_keycode_t> keys)
    {
        QTest::mouseClick(tile(item), Qt::LeftButton);
        // The released grabs reach the X server before the keys are typed.
        QGuiApplication::sync();
        // The pane and the tile must agree that this item is recording. An empty recordingAction()
        // compares unequal to any action, so a click that started nothing also returns false.
        if (!(pane().recordingAction() == toolbar(item)) || !tile(item)->isRecordingShortcut()) {
            return false;
        }
        TestSupport::typeChord(server_, keys);
        // True means only that the recording is over. Stored, refused and cancelled keys all end
        // it, so the tests check the binding and the alert themselves.
        return TestSupport::waitUntil([&] { return !pane().recordingAction(); }, 30000);
    }

    void dismissAlert()
    {
        if (QMessageBox* alert = pane().shortcutAlert()) {
            alert->close();
        }
        // The focus returns to the window only after the pane has dropped the alert; the next
        // chord relies on it.
        TestSupport::waitUntil([&] { return pane().shortcutAlert() == nullptr; });
        focus(window());
    }

    std::optional<qint64> storedInteger(const char* key)
    {
        const QString name = QLatin1String(key);
        // The contains() check keeps a missing key apart from a stored 0, which is a valid
        // modifier value for a key pressed alone.
        return defaults_.db().contains(name) ? std::optional(defaults_.db().integerForKey(name)) : std::nullopt;
    }
};

} // namespace

TEST_F(ToolbarShortcutRecordingX11Test, AFreeKeyIsStoredAndRefusedKeysChangeNothing)
{
    const HotkeyManagerShortcutNames names;
    const EditorShortcutBinding f5 { kF5, 0 };
    // An empty message means the binding is allowed. Checking it first shows that F5 is free, so a
    // failure further down lies in the recording and not in a conflict.
    ASSERT_FALSE(EditorShortcutRegistry::validationMessage(f5, toolbar(ToolbarItemID::rectangle), names));

    // The constant is written with its namespace because the local f5 above, a binding, hides the
    // keycode of that name.
    ASSERT_TRUE(record(ToolbarItemID::rectangle, { TestSupport::EvdevKeycode::f5 }));
    EXPECT_EQ(EditorShortcutRegistry::binding(toolbar(ToolbarItemID::rectangle)), f5);
    EXPECT_TRUE(defaults_.db().contains(QStringLiteral("editor.shortcutConfiguration.v1")));
    // Inside the configuration the override is filed under the action's name, here
    // toolbar.rectangle.
    EXPECT_EQ(Defaults::editorShortcutConfiguration().overrides.value(QStringLiteral("toolbar.rectangle")), f5);
    EXPECT_EQ(tile(ToolbarItemID::rectangle)->badgeText(), QStringLiteral("F5"));
    EXPECT_FALSE(tile(ToolbarItemID::rectangle)->isRecordingShortcut());
    EXPECT_FALSE(hotkeys_.isRecording());
    EXPECT_FALSE(pane().hasKeyMonitor());

    // Escape alone ends the recording and keeps the binding.
    ASSERT_TRUE(record(ToolbarItemID::rectangle, { escape }));
    EXPECT_EQ(EditorShortcutRegistry::binding(toolbar(ToolbarItemID::rectangle)), f5);
    EXPECT_EQ(pane().shortcutAlert(), nullptr);

    // With Shift it is checked like any key, and Escape is reserved.
    ASSERT_TRUE(record(ToolbarItemID::rectangle, { shift, escape }));
    EXPECT_EQ(EditorShortcutRegistry::binding(toolbar(ToolbarItemID::rectangle)), f5);
    ASSERT_NE(pane().shortcutAlert(), nullptr);
    EXPECT_EQ(pane().shortcutAlert()->informativeText(), Localizer::string(QStringLiteral("editorShortcutReserved")));
    dismissAlert();

    // A key another action uses is refused, naming that action; neither binding moves.
    const auto ellipseBefore = EditorShortcutRegistry::binding(toolbar(ToolbarItemID::ellipse));
    ASSERT_TRUE(record(ToolbarItemID::ellipse, { TestSupport::EvdevKeycode::f5 }));
    EXPECT_EQ(EditorShortcutRegistry::binding(toolbar(ToolbarItemID::ellipse)), ellipseBefore);
    EXPECT_EQ(EditorShortcutRegistry::binding(toolbar(ToolbarItemID::rectangle)), f5);
    ASSERT_NE(pane().shortcutAlert(), nullptr);
    // The message is a template whose placeholder takes the localized title of the item that
    // already owns F5.
    EXPECT_EQ(pane().shortcutAlert()->informativeText(),
        Localizer::string(QStringLiteral("editorShortcutConflict"))
            .arg(ToolbarItems::localizedTitle(ToolbarItemID::rectangle)));
    dismissAlert();
    EXPECT_FALSE(hotkeys_.isRecording());
}

TEST_F(ToolbarShortcutRecordingX11Test, SaveAndConfirmWriteTheirHotKeysAndNeverOfferClear)
{
    const HotkeyManagerShortcutNames names;
    ASSERT_FALSE(EditorShortcutRegistry::validationMessage({ kR, kCommand }, toolbar(ToolbarItemID::save), names));
    ASSERT_TRUE(record(ToolbarItemID::save, { control, r }));
    // Control+R arrives as code 15 with modifiers 0x100, stored as two separate integers under the
    // fileSave names.
    EXPECT_EQ(storedInteger("fileSaveHotkeyKeyCode"), std::optional<qint64>(kR));
    EXPECT_EQ(storedInteger("fileSaveHotkeyModifiers"), std::optional<qint64>(kCommand));

    ASSERT_FALSE(EditorShortcutRegistry::validationMessage({ kF6, 0 }, toolbar(ToolbarItemID::confirm), names));
    ASSERT_TRUE(record(ToolbarItemID::confirm, { f6 }));
    // Confirm writes to the clipboard pair, so the item's name does not match its database keys.
    EXPECT_EQ(storedInteger("clipboardHotkeyKeyCode"), std::optional<qint64>(kF6));
    // F6 without modifiers must store an explicit 0. A missing key would give an empty optional
    // and fail here.
    EXPECT_EQ(storedInteger("clipboardHotkeyModifiers"), std::optional<qint64>(0));

    const QString clear = Localizer::string(QStringLiteral("toolbarSettingsShortcutClear"));
    const QString restore = Localizer::string(QStringLiteral("toolbarSettingsShortcutRestore"));
    // Both items have just been given their own keys, which is the state in which restore is
    // offered.
    for (const ToolbarItemID item : { ToolbarItemID::save, ToolbarItemID::confirm }) {
        QMenu* menu = pane().showShortcutContextMenu(toolbar(item), tile(item), QPoint(100, 100));
        EXPECT_FALSE(menuTexts(menu).contains(clear));
        EXPECT_TRUE(menuTexts(menu).contains(restore));
        menu->close();
    }
    // Restore removes the pair again; the menu then offers neither.
    QMenu* menu = pane().showShortcutContextMenu(toolbar(ToolbarItemID::save), tile(ToolbarItemID::save), QPoint());
    const QList<QAction*> actions = menu->actions();
    const auto found = std::find_if(
        actions.begin(), actions.end(), [&](const QAction* action) { return action->text() == restore; });
    // The iterator is dereferenced next, so a menu without the restore entry has to stop the test
    // here.
    ASSERT_NE(found, actions.end());
    (*found)->trigger();
    menu->close();
    EXPECT_FALSE(storedInteger("fileSaveHotkeyKeyCode"));
    menu = pane().showShortcutContextMenu(toolbar(ToolbarItemID::save), tile(ToolbarItemID::save), QPoint());
    // The whole list is compared, so one extra entry would fail as surely as a missing one.
    EXPECT_EQ(menuTexts(menu), QStringList { Localizer::string(QStringLiteral("toolbarSettingsShortcutRecord")) });
    menu->close();
}

TEST_F(ToolbarShortcutRecordingX11Test, LeavingTheTabOrClosingTheWindowEndsTheRecording)
{
    // Code 0 with 0x1000 is Super+A, the chord typed at the end of this test. The notification
    // that follows makes the manager register it.
    defaults_.db().setInteger(QStringLiteral("screenshotHotkeyKeyCode"), 0);
    defaults_.db().setInteger(QStringLiteral("screenshotHotkeyModifiers"), 0x1000);
    NotificationCenter::defaultCenter().post(NotificationNames::hotkeyDidChange);
    ASSERT_TRUE(hotkeys_.isRegistered(HotkeyManager::Action::screenshot));

    QTest::mouseClick(tile(ToolbarItemID::arrow), Qt::LeftButton);
    ASSERT_TRUE(pane().recordingAction());
    EXPECT_TRUE(hotkeys_.isRecording());
    EXPECT_FALSE(hotkeys_.isRegistered(HotkeyManager::Action::screenshot));
    // The effects are checked without waiting, so selectTab() itself must end the recording and
    // bring the hot key back.
    controller_->settingsView()->selectTab(SettingsTab::general);
    EXPECT_FALSE(pane().recordingAction());
    EXPECT_FALSE(pane().hasKeyMonitor());
    EXPECT_FALSE(hotkeys_.isRecording());
    EXPECT_TRUE(hotkeys_.isRegistered(HotkeyManager::Action::screenshot));

    controller_->settingsView()->selectTab(SettingsTab::toolbar);
    // The select action has no tile in this test; its recording starts from a button of the pane
    // and must end in the same way.
    pane().selectShortcutButton()->click();
    ASSERT_TRUE(pane().recordingAction() == EditorShortcutAction::select());
    window().close();
    EXPECT_FALSE(pane().recordingAction());
    EXPECT_FALSE(pane().hasKeyMonitor());
    EXPECT_FALSE(hotkeys_.isRecording());
    // The registration is proved by use: with the window closed, the chord has to raise the
    // screenshot count from 0 to 1.
    TestSupport::typeChord(server_, { super, a });
    EXPECT_TRUE(TestSupport::waitUntil([&] { return screenshots_ == 1; }, 30000)) << "the hot key works again";
}
