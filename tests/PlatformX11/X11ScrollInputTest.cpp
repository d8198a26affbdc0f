/*
 * Checks the two input helpers that scrolling needs on X11: a keyboard grab that one holder has at
 * a time and a watchdog can end, and synthetic wheel clicks. Keys are sent with xdotool and
 * counted by the grab's callback, while wheel clicks are counted by a real widget on the test
 * desktop.
 */
#include "Platform/KeyboardGrab.h"
#include "Platform/SyntheticInput.h"
#include "Platform/X11/X11KeyboardGrab.h"

#include "support/TestSupport.h"
#include "support/x11/X11DesktopTest.h"
#include "support/x11/XdoTool.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWindow>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

// Counts events, not distance. A negative vertical delta is a turn downwards in Qt.
class WheelCounter final : public QWidget {
public:
    int down = 0;
    int up = 0;

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        (event->angleDelta().y() < 0 ? down : up) += 1;
        event->accept();
    }
};

using X11ScrollInputTest = TestSupport::X11DesktopTest;

} // namespace

TEST_F(X11ScrollInputTest, TheGrabHearsKeysUntilReleasedAndThenLetsOthersGrab)
{
    const auto grab = KeyboardGrabFactory::make();
    int keys = 0;
    ASSERT_TRUE(grab->grab([&] { ++keys; }));
    EXPECT_TRUE(grab->isHeld());
    const auto other = KeyboardGrabFactory::make();
    // A second grab is refused while the first is held, and the same object succeeds once it is
    // released.
    EXPECT_FALSE(other->grab([] {}));

    xdotool({ QStringLiteral("key"), QStringLiteral("a") });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return keys == 1; }));
    // Modifiers and Caps Lock go down as keys too.
    xdotool({ QStringLiteral("key"), QStringLiteral("Caps_Lock") });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return keys == 2; }));
    // The second press switches Caps Lock off again, so the lock does not stay on.
    xdotool({ QStringLiteral("key"), QStringLiteral("Caps_Lock") });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return keys == 3; }));

    grab->release();
    EXPECT_FALSE(grab->isHeld());
    EXPECT_TRUE(other->grab([] {}));
    other->release();
}

TEST_F(X11ScrollInputTest, AStalledMainThreadLosesTheGrab)
{
    const auto grab = KeyboardGrabFactory::make();
    ASSERT_TRUE(grab->grab([] {}));
    // The main thread stops answering for longer than allowed, and goes on
    // not answering until the watchdog has let the keyboard go.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::this_thread::sleep_for(X11KeyboardGrab::allowedStall);
    // Plain sleeps keep this thread from running its event loop; an answer from it would end the
    // stall under test. The limit of 30 seconds keeps a grab that is never dropped from hanging
    // the test.
    while (grab->isHeld() && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(X11KeyboardGrab::allowedStall / 10);
    }
    EXPECT_FALSE(grab->isHeld());
    const auto other = KeyboardGrabFactory::make();
    EXPECT_TRUE(other->grab([] {}));
    other->release();
    grab->release();
}

TEST_F(X11ScrollInputTest, WheelClicksReachTheWindowUnderTheArea)
{
    WheelCounter window;
    // Without a window manager in between, the window lies exactly where it is put, and the point
    // (350, 250) used below is its centre.
    window.setWindowFlags(Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    window.setGeometry(200, 150, 300, 200);
    window.show();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return window.isVisible() && window.windowHandle()->isExposed(); }));
    const auto input = SyntheticInputFactory::make();
    // Positive counts scroll down and negative ones up, with one wheel event for each click.
    ASSERT_TRUE(input->scrollWheel(QPoint(350, 250), 3));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return window.down == 3; }));
    ASSERT_TRUE(input->scrollWheel(QPoint(350, 250), -1));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return window.up == 1; }));
    EXPECT_EQ(window.down, 3);
}
