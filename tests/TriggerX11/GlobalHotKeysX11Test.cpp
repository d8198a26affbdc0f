#include "Platform/GlobalHotKeys.h"
#include "Trigger/HotkeyManager.h"
#include "support/TestSupport.h"
#include "support/x11/X11TestServer.h"

#include <QGuiApplication>

#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

constexpr xcb_keycode_t kControl = 37;
constexpr xcb_keycode_t kShift = 50;
constexpr xcb_keycode_t kAlt = 64;
constexpr xcb_keycode_t kCapsLock = 66;
constexpr xcb_keycode_t kNumLock = 77;
constexpr xcb_keycode_t kA = 38;

// Types through XTest, as a user would: modifiers down, key, all up.
class Keyboard {
public:
    explicit Keyboard(const TestSupport::X11TestServer& server)
        : server_(server)
    {
    }
    void chord(std::initializer_list<xcb_keycode_t> keys)
    {
        for (const xcb_keycode_t key : keys) {
            send(XCB_KEY_PRESS, key);
        }
        for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) {
            send(XCB_KEY_RELEASE, *it);
        }
        server_.sync();
    }

private:
    void send(uint8_t type, xcb_keycode_t key)
    {
        xcb_test_fake_input(server_.connection(), type, key, XCB_CURRENT_TIME, server_.root(), 0, 0, 0);
    }
    const TestSupport::X11TestServer& server_;
};

class GlobalHotKeysX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.isConnected());
        defaults_.db().setInteger(QStringLiteral("screenshotHotkeyKeyCode"), 0);
        defaults_.db().setInteger(QStringLiteral("screenshotHotkeyModifiers"), 0x300);
        manager_ = std::make_unique<HotkeyManager>(GlobalHotKeysFactory::make());
        manager_->registerScreenshot([this](const CaptureTriggerContext&) { ++screenshots_; });
        manager_->registerAction(HotkeyManager::Action::countdown, [this] { ++countdowns_; });
    }

    // Waits for the count to reach the expected value and checks that no
    // second delivery follows. The server has made its events of the keys
    // typed so far once the test's connection made a round trip, and sent
    // them to the program once the program's own connection made one: all
    // of them are handled here, none is left for a later test.
    void expectCount(const int& count, int expected)
    {
        EXPECT_TRUE(TestSupport::waitUntil([&] { return count >= expected; }, 30000));
        server_.sync();
        QGuiApplication::sync();
        EXPECT_EQ(count, expected);
    }

    TestSupport::ScopedDefaults defaults_;
    TestSupport::X11TestServer server_;
    Keyboard keyboard_ { server_ };
    std::unique_ptr<HotkeyManager> manager_;
    int screenshots_ = 0;
    int countdowns_ = 0;
};

} // namespace

TEST_F(GlobalHotKeysX11Test, CtrlShiftAFiresOnceInEveryLockState)
{
    ASSERT_TRUE(manager_->isRegistered(HotkeyManager::Action::screenshot));
    struct State {
        const char* name;
        std::initializer_list<xcb_keycode_t> toggles;
    };
    const State states[] = {
        { "no lock", {} },
        { "Caps Lock", { kCapsLock } },
        { "Caps Lock and Num Lock", { kNumLock } },
        { "Num Lock", { kCapsLock } },
    };
    int expected = 0;
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        for (const xcb_keycode_t toggle : state.toggles) {
            keyboard_.chord({ toggle });
        }
        keyboard_.chord({ kControl, kShift, kA });
        expectCount(screenshots_, ++expected);
    }
    keyboard_.chord({ kNumLock });

    // Another modifier set is another key: Ctrl+A alone does nothing.
    keyboard_.chord({ kControl, kA });
    expectCount(screenshots_, expected);
    EXPECT_EQ(countdowns_, 0);
}

TEST_F(GlobalHotKeysX11Test, TheAltTwinStartsTheCountdown)
{
    ASSERT_TRUE(manager_->isRegistered(HotkeyManager::Action::countdown));
    keyboard_.chord({ kControl, kAlt, kShift, kA });
    expectCount(countdowns_, 1);
    EXPECT_EQ(screenshots_, 0);

    manager_->unregisterAction(HotkeyManager::Action::countdown);
    keyboard_.chord({ kControl, kAlt, kShift, kA });
    expectCount(countdowns_, 1);
}

TEST_F(GlobalHotKeysX11Test, ACombinationAnotherClientHoldsIsReportedForItsAction)
{
    // Another program owns Ctrl+Super+C (Num Lock off, Caps Lock off).
    constexpr xcb_keycode_t kC = 54;
    xcb_grab_key(server_.connection(), 0, server_.root(), XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_4, kC,
        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    server_.sync();
    defaults_.db().setInteger(QStringLiteral("colorPickerHotkeyKeyCode"), 8);
    defaults_.db().setInteger(QStringLiteral("colorPickerHotkeyModifiers"), 0x1100);
    defaults_.db().setInteger(QStringLiteral("recordHotkeyKeyCode"), 15);
    defaults_.db().setInteger(QStringLiteral("recordHotkeyModifiers"), 0x1100);
    manager_->registerAction(HotkeyManager::Action::colorPicker, [] {});
    manager_->registerAction(HotkeyManager::Action::record, [] {});

    EXPECT_EQ(
        manager_->registrationFailure(HotkeyManager::Action::colorPicker), GlobalHotKeys::Status::heldByAnotherClient);
    EXPECT_FALSE(manager_->isRegistered(HotkeyManager::Action::colorPicker));
    EXPECT_TRUE(manager_->isRegistered(HotkeyManager::Action::record));
    xcb_ungrab_key(server_.connection(), kC, server_.root(), XCB_MOD_MASK_ANY);
    server_.sync();

    // Released by its owner, the same shortcut can be taken.
    manager_->registerAction(HotkeyManager::Action::colorPicker, [] {});
    EXPECT_TRUE(manager_->isRegistered(HotkeyManager::Action::colorPicker));
}
