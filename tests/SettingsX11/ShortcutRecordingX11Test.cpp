/*
 * Drives the shortcut settings with key events typed on an X server and checks what is stored,
 * shown and registered afterwards. A test clicks a row's set button, types a chord, waits until
 * the row stops recording, then reads the result back through Defaults, the row's text or the
 * pane's alert. While a row records, the hot key manager gives up its registered keys so that the
 * chord reaches the row, and it takes them back when the recording ends. Typed keys go to the
 * focused window, so tests that open an alert or another window have to return the focus before
 * typing again.
 */
#include "Platform/NotificationCenter.h"
#include "SettingsWindowX11Fixture.h"
#include "Settings/ShortcutRecorderRow.h"
#include "Settings/ShortcutsPane.h"
#include "Trigger/HotkeyManager.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"
#include "Utilities/NotificationNames.h"
#include "support/TestSupport.h"
#include "support/settings/SettingsTestServices.h"
#include "support/x11/X11TestServer.h"
#include "support/x11/XTestKeyboard.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using namespace TestSupport::EvdevKeycode;

class ShortcutRecordingX11Test : public SettingsWindowX11Fixture {
protected:
    void SetUp() override { openOn(SettingsTab::shortcuts); }

    ShortcutsPane& pane() { return *controller_->settingsView()->shortcutsPane(); }
    ShortcutRecorderRow& row(const char* action) { return *pane().row(action); }

    void chord(std::initializer_list<xcb_keycode_t> keys) { TestSupport::typeChord(server_, keys); }

    // Starts the row's recording and types the keys; true once it ended.
    bool record(const char* action, std::initializer_list<xcb_keycode_t> keys)
    {
        row(action).setButton()->click();
        // The released grabs reach the X server before the keys are typed.
        QGuiApplication::sync();
        // The click must start the recording at once. If it did not, the chord would land
        // elsewhere, so nothing is typed.
        if (!row(action).isRecording()) {
            return false;
        }
        chord(keys);
        // A finished recording says nothing about its outcome: a refused key and a cancel end it
        // as well. Callers therefore check stored() and the alert separately.
        return TestSupport::waitUntil([&] { return !row(action).isRecording(); }, 30000);
    }

    std::optional<Defaults::StoredHotkey> stored(const char* action)
    {
        return Defaults::storedHotkey(QLatin1String(action));
    }

    void dismissAlert()
    {
        if (QMessageBox* alert = pane().alert()) {
            alert->close();
        }
        // The pane may let go of the alert only after events have run, so the focus moves back
        // once its pointer is null.
        TestSupport::waitUntil([&] { return pane().alert() == nullptr; });
        focus(window());
    }
};

} // namespace

TEST_F(ShortcutRecordingX11Test, KeysAreStoredAsTheRowAllows)
{
    ASSERT_TRUE(record("screenshot", { f5 }));
    ASSERT_TRUE(stored("screenshot"));
    EXPECT_EQ(stored("screenshot")->keyCode, 96u);
    EXPECT_EQ(stored("screenshot")->modifiers, 0u);
    EXPECT_EQ(row("screenshot").displayText(), QStringLiteral("F5"));

    // A letter alone is no global shortcut, but a fine history-image key.
    ASSERT_TRUE(record("quickPin", { a }));
    // The recording ended, so record() returned true, yet the refused key left no stored pair.
    EXPECT_FALSE(stored("quickPin"));
    ASSERT_NE(pane().alert(), nullptr);
    EXPECT_EQ(pane().alert()->informativeText(), Localizer::string(QStringLiteral("shortcutNeedsModifier")));
    dismissAlert();
    ASSERT_TRUE(record("previousHistoryImage", { a }));
    ASSERT_TRUE(stored("previousHistoryImage"));
    // The code of A is 0, so a pair of two zeros is a real shortcut. Only the empty optional means
    // that nothing is stored.
    EXPECT_EQ(stored("previousHistoryImage")->keyCode, 0u);
    EXPECT_EQ(stored("previousHistoryImage")->modifiers, 0u);

    // Escape alone cancels; with Shift it is a shortcut like any other.
    ASSERT_TRUE(record("colorPicker", { escape }));
    EXPECT_FALSE(stored("colorPicker"));
    ASSERT_TRUE(record("colorPicker", { shift, escape }));
    ASSERT_TRUE(stored("colorPicker"));
    EXPECT_EQ(stored("colorPicker")->keyCode, 53u);
    EXPECT_EQ(stored("colorPicker")->modifiers, 0x200u);
    EXPECT_EQ(row("colorPicker").displayText(), QStringLiteral("Shift+Esc"));
}

TEST_F(ShortcutRecordingX11Test, TheCountdownTwinOfTheScreenshotShortcutIsTaken)
{
    ASSERT_TRUE(record("screenshot", { super, a }));
    ASSERT_TRUE(stored("screenshot"));
    EXPECT_EQ(stored("screenshot")->modifiers, 0x1000u);
    // This is the screenshot's Super+A with Alt added. The screenshot shortcut claims that
    // combination for its countdown, so the pair is refused although no row shows it.
    ASSERT_TRUE(record("historyPanel", { super, alt, a }));
    EXPECT_FALSE(stored("historyPanel"));
    ASSERT_NE(pane().alert(), nullptr);
    EXPECT_EQ(pane().alert()->informativeText(), Localizer::string(QStringLiteral("shortcutConflictCountdown")));
}

TEST_F(ShortcutRecordingX11Test, ARecordingReleasesTheHotKeysAndTakesThemAgainAfter)
{
    // Code 0 with modifiers 0x1000 is Super+A, the same pair that recording these keys stores.
    defaults_.db().setInteger(QStringLiteral("screenshotHotkeyKeyCode"), 0);
    defaults_.db().setInteger(QStringLiteral("screenshotHotkeyModifiers"), 0x1000);
    // The pair was written straight to the database, past the pane, so the test itself announces
    // the change before it expects the registration.
    NotificationCenter::defaultCenter().post(NotificationNames::hotkeyDidChange);
    ASSERT_TRUE(hotkeys_.isRegistered(HotkeyManager::Action::screenshot));

    row("quickPin").setButton()->click();
    QGuiApplication::sync();
    EXPECT_TRUE(hotkeys_.isRecording());
    EXPECT_FALSE(hotkeys_.isRegistered(HotkeyManager::Action::screenshot));
    // The screenshot's own keys reach the recorder, not the hot key.
    chord({ super, a });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !row("quickPin").isRecording(); }, 30000));
    // Had the hot key still been grabbed, the chord would have taken a screenshot and this count
    // would be 1.
    EXPECT_EQ(screenshots_, 0);
    EXPECT_FALSE(hotkeys_.isRecording());
    EXPECT_TRUE(hotkeys_.isRegistered(HotkeyManager::Action::screenshot));
    EXPECT_FALSE(stored("quickPin")) << "refused as the screenshot's keys";
    dismissAlert();

    // Losing the focus ends a recording too: no later key is taken.
    row("quickPin").setButton()->click();
    ASSERT_TRUE(row("quickPin").isRecording());
    // A second top-level window gives the focus somewhere to go without closing the settings
    // window.
    QWidget other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    focus(other);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !row("quickPin").isRecording(); }, 30000));
    EXPECT_TRUE(hotkeys_.isRegistered(HotkeyManager::Action::screenshot));

    // So does closing the window.
    focus(window());
    row("record").setButton()->click();
    ASSERT_TRUE(row("record").isRecording());
    // Nothing is waited for here: the row and the manager must have stopped by the time close()
    // returns.
    window().close();
    EXPECT_FALSE(row("record").isRecording());
    EXPECT_FALSE(hotkeys_.isRecording());
    chord({ super, a });
    EXPECT_TRUE(TestSupport::waitUntil([&] { return screenshots_ == 1; }, 30000)) << "the hot key works again";
}

TEST_F(ShortcutRecordingX11Test, ResetAllRemovesEveryPairWithTheOldPinOne)
{
    QStringList keys;
    // Each row owns two database keys, built from its action name and a fixed suffix.
    for (const ShortcutRecorderRow* row : pane().rows()) {
        keys << QLatin1String(row->definition().action) + QLatin1String("HotkeyKeyCode")
             << QLatin1String(row->definition().action) + QLatin1String("HotkeyModifiers");
    }
    keys << QStringLiteral("pinHotkeyKeyCode") << QStringLiteral("pinHotkeyModifiers");
    // 20 rows with two keys each give 40, and the pin pair added by hand makes 42. A row added to
    // the pane changes this number.
    ASSERT_EQ(keys.size(), 42);
    qint64 code = 96;
    for (const QString& key : keys) {
        // Key codes count up from 96 while the modifiers stay 0x100, so no two of the 21 pairs are
        // alike.
        defaults_.db().setInteger(key, key.endsWith(QLatin1String("Modifiers")) ? 0x100 : code++);
    }
    // The reset is pressed during a recording on purpose: it has to end the recording as well as
    // clear the pairs.
    row("record").setButton()->click();
    pane().resetButton()->click();
    EXPECT_FALSE(row("record").isRecording());
    for (const QString& key : keys) {
        EXPECT_FALSE(defaults_.db().contains(key)) << key.toStdString();
    }
    EXPECT_EQ(row("screenshot").displayText(), Localizer::string(QStringLiteral("shortcutDefaultDisplay")));
    // With its pair gone the row falls back to its built-in Ctrl+S, and with nothing left to
    // restore the button is hidden.
    EXPECT_EQ(row("fileSave").displayText(), QStringLiteral("Ctrl+S"));
    EXPECT_TRUE(row("fileSave").restoreButton()->isHidden());
}
