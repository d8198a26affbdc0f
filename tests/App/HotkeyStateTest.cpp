/*
 * Checks which hot keys are registered, and whether the double tap is on, as the app moves between
 * idle, an open session, a recording and the shortcut recorder. Shortcuts are stored first, then
 * the delegate is launched and its state changed. Where a test changes stored settings or fixture
 * state directly, it calls applyHotkeyState() or posts a notification so that the delegate looks
 * again.
 */
#include "App/AppDelegateFixture.h"

#include "Trigger/KeyMonitor.h"
#include "Utilities/NotificationNames.h"

namespace {

using Action = HotkeyManager::Action;

class HotkeyStateTest : public AppDelegateFixture {
protected:
    // Registrations are keyed by the action's number, so this tells that an action has a key but
    // not which one.
    bool registered(Action action) const { return keys_->registrations().contains(static_cast<quint32>(action)); }
};

} // namespace

TEST_F(HotkeyStateTest, WithoutShortcutsOnlyTheDoubleTapTriggers)
{
    AppDelegate& app = launched();
    EXPECT_TRUE(keys_->registrations().empty());
    ASSERT_NE(app.keyMonitor(), nullptr);
    EXPECT_TRUE(app.keyMonitor()->isEnabled());
    EXPECT_TRUE(app.keyMonitor()->isRegularDoubleTapEnabled());
}

TEST_F(HotkeyStateTest, TheThreeModes)
{
    // Stored before the launch, which registers them. The pair 0 and 0x300 is pressed again
    // further down.
    storeHotkey("screenshot", 0, 0x300);
    storeHotkey("quickPin", 35, 0x300);
    storeHotkey("record", 15, 0x300);
    AppDelegate& app = launched();
    KeyMonitor& monitor = *app.keyMonitor();

    // Normal, no session: hot keys, no plain double tap.
    EXPECT_TRUE(registered(Action::screenshot));
    // No shortcut was stored for the countdown; it is registered along with the screenshot key.
    EXPECT_TRUE(registered(Action::countdown));
    EXPECT_TRUE(registered(Action::quickPin));
    EXPECT_TRUE(registered(Action::record));
    EXPECT_TRUE(monitor.isEnabled());
    EXPECT_FALSE(monitor.isRegularDoubleTapEnabled());

    // Normal, a session: the double tap confirms it...
    app.handleTrigger(true, std::nullopt);
    ASSERT_NE(app.overlayController(), nullptr);
    EXPECT_TRUE(monitor.isRegularDoubleTapEnabled());
    // ...unless a copy shortcut does.
    storeHotkey("clipboard", 8, 0x1100);
    app.applyHotkeyState();
    EXPECT_FALSE(monitor.isRegularDoubleTapEnabled());
    sessions_.last().cancel();

    // Recording: only the screenshot key, which stops it.
    recording_ = true;
    // The flag alone tells the delegate nothing; this call makes it look again.
    app.applyHotkeyState();
    EXPECT_TRUE(registered(Action::screenshot));
    EXPECT_FALSE(registered(Action::countdown));
    EXPECT_FALSE(registered(Action::quickPin));
    EXPECT_FALSE(registered(Action::record));
    EXPECT_FALSE(monitor.isRegularDoubleTapEnabled());
    ASSERT_TRUE(keys_->press({ 0, 0x300 }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return recordingStops_ == 1; }));
    // The one session is the one cancelled above, so the key press added none.
    EXPECT_EQ(sessions_.made.size(), 1U) << "the screenshot key stops a recording and captures nothing";
    recording_ = false;

    // A shortcut recorder: nothing at all.
    hotkeys_->beginRecording();
    app.applyHotkeyState();
    EXPECT_TRUE(keys_->registrations().empty());
    EXPECT_FALSE(monitor.isEnabled());

    // The recorder ends: everything is back.
    hotkeys_->setRecording(false);
    app.applyHotkeyState();
    EXPECT_TRUE(registered(Action::screenshot));
    EXPECT_TRUE(registered(Action::quickPin));
    EXPECT_TRUE(monitor.isEnabled());
}

TEST_F(HotkeyStateTest, RemovingAShortcutAndAnnouncingItReleasesItsKey)
{
    storeHotkey("colorPicker", 8, 0x900);
    launched();
    EXPECT_TRUE(registered(Action::colorPicker));
    // Removing the stored key code is enough to unset the shortcut; its modifiers may stay behind.
    defaults_.db().remove(QStringLiteral("colorPickerHotkeyKeyCode"));
    NotificationCenter::defaultCenter().post(NotificationNames::hotkeyDidChange);
    // Only the notification reaches the delegate here, so the release is waited for.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !registered(Action::colorPicker); }));
}
