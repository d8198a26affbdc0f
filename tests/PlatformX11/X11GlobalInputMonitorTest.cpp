/*
 * Drives a real X server with xdotool and checks what a GlobalInputMonitor reports for keys,
 * modifiers and buttons. The fixture subscribes once in SetUp and its handler appends to a shared
 * event list, so a test sends input, waits until the list has grown and then reads it by index.
 * The last test also asks OwnWindowPresses which window got a press, using the kind and server
 * time of the event heard.
 */
#include "Platform/GlobalInputMonitor.h"

#include "Platform/OwnWindowPresses.h"
#include "support/TestSupport.h"
#include "support/x11/X11DesktopTest.h"
#include "support/x11/XdoTool.h"

#include <QProcess>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

using Event = GlobalInputMonitor::Event;

// Sends input through XTest, as a user at another program's window would.
class X11GlobalInputMonitorTest : public TestSupport::X11DesktopTest {
protected:
    // The base SetUp may skip or fail the test, but that only returns from the base method.
    // Without the check below, the monitor would be made without a usable desktop.
    void SetUp() override
    {
        X11DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        monitor = GlobalInputMonitorFactory::make();
        ASSERT_TRUE(monitor->isAvailable());
        subscription = monitor->addMonitor([this](const Event& event) { events.push_back(event); });
    }

    // Waits for at least this many events, so an extra one does not show here. A test that cares
    // about the exact number compares events.size() itself.
    bool waitForEvents(size_t count)
    {
        return TestSupport::waitUntil([&] { return events.size() >= count; });
    }

    std::unique_ptr<GlobalInputMonitor> monitor;
    std::unique_ptr<GlobalInputMonitor::Subscription> subscription;
    std::vector<Event> events;
};

TEST_F(X11GlobalInputMonitorTest, EscapeIsToldFromOtherKeysWhichStayAnonymous)
{
    xdotool({ QStringLiteral("key"), QStringLiteral("Escape") });
    ASSERT_TRUE(waitForEvents(1));
    // Sent only after Escape has been heard, so that the two events have fixed places in the list.
    xdotool({ QStringLiteral("key"), QStringLiteral("a") });
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(events[0].kind, Event::Kind::keyDown);
    EXPECT_TRUE(events[0].isEscape);
    EXPECT_EQ(events[1].kind, Event::Kind::keyDown);
    EXPECT_FALSE(events[1].isEscape);
    // A key release is no event of its own.
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(X11GlobalInputMonitorTest, ModifiersAreReportedAsShortcutBitsWhileHeld)
{
    xdotool({ QStringLiteral("keydown"), QStringLiteral("Control_L") });
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events[0].kind, Event::Kind::modifiersChanged);
    EXPECT_EQ(events[0].modifiers, GlobalInputMonitor::command);
    xdotool({ QStringLiteral("keydown"), QStringLiteral("Shift_L") });
    ASSERT_TRUE(waitForEvents(2));
    // The event carries the whole set held after the change, not just the key that changed: Shift
    // pressed while Control is down gives both bits.
    EXPECT_EQ(events[1].modifiers, GlobalInputMonitor::command | GlobalInputMonitor::shift);
    xdotool({ QStringLiteral("key"), QStringLiteral("Escape") });
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_TRUE(events[2].isEscape);
    EXPECT_EQ(events[2].modifiers, GlobalInputMonitor::command | GlobalInputMonitor::shift);
    xdotool({ QStringLiteral("keyup"), QStringLiteral("Shift_L"), QStringLiteral("Control_L") });
    // Two releases make two events, at indexes 3 and 4. Only the second leaves nothing held, so
    // the test waits for five and reads the last.
    ASSERT_TRUE(waitForEvents(5));
    EXPECT_EQ(events[4].kind, Event::Kind::modifiersChanged);
    EXPECT_EQ(events[4].modifiers, 0u);
    EXPECT_EQ(monitor->currentModifiers(), 0u);
}

TEST_F(X11GlobalInputMonitorTest, ButtonPressesAreReportedAndAnEndedSubscriptionHearsNothing)
{
    xdotool({ QStringLiteral("click"), QStringLiteral("3") });
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(events[0].kind, Event::Kind::buttonDown);
    EXPECT_EQ(events[0].button, 3);

    // The new subscription on the same monitor serves as a signal: once it has heard the second
    // click, that click has passed through the monitor, and the old list must still hold just the
    // first one.
    subscription.reset();
    std::vector<Event> later;
    auto other = monitor->addMonitor([&](const Event& event) { later.push_back(event); });
    xdotool({ QStringLiteral("click"), QStringLiteral("1") });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !later.empty(); }));
    EXPECT_EQ(later[0].button, 1);
    EXPECT_EQ(events.size(), 1u);
}

// The monitor hears keys and clicks meant for our own windows too; which
// window of ours got a press is found by its kind and time.
TEST_F(X11GlobalInputMonitorTest, APressIsTracedToTheWindowOfOursThatGotIt)
{
    using Kind = OwnWindowPresses::Kind;
    const std::unique_ptr<OwnWindowPresses> ownPresses = OwnWindowPressesFactory::make();
    QWindow ours;
    ours.setGeometry(100, 100, 200, 100);
    ours.show();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return ours.isExposed(); }));
    // Made through the test server's own connection and not by Qt, so it stands for another
    // program's window. It starts at x 400, clear of ours, which ends at 300.
    const xcb_window_t another = server->createWindow(QRect(400, 100, 200, 100), 0x336699);
    struct Case {
        const char* name;
        Kind kind;
        xcb_window_t target;
        QPoint at;
        quintptr receiver;
    };
    const std::vector<Case> cases {
        { "a key to ours", Kind::key, xcb_window_t(ours.winId()), QPoint(150, 150), ours.winId() },
        { "a key to another program's", Kind::key, another, QPoint(450, 150), 0 },
        { "a right click on ours", Kind::button, xcb_window_t(ours.winId()), QPoint(150, 150), ours.winId() },
        { "a right click on another program's", Kind::button, another, QPoint(450, 150), 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Keys go to the window with the focus and clicks to the one under the pointer, so each
        // case sets both. The sync makes the server handle the focus request before xdotool sends
        // input over a connection of its own.
        xcb_set_input_focus(server->connection(), XCB_INPUT_FOCUS_POINTER_ROOT, c.target, XCB_CURRENT_TIME);
        server->sync();
        xdotool({ QStringLiteral("mousemove"), QString::number(c.at.x()), QString::number(c.at.y()) });
        // Neighbouring cases send the same kind of press, so one left from the case before would
        // be taken for the new one.
        events.clear();
        if (c.kind == Kind::key) {
            xdotool({ QStringLiteral("key"), QStringLiteral("Escape") });
        } else {
            xdotool({ QStringLiteral("click"), QStringLiteral("3") });
        }
        const Event::Kind heard = c.kind == Kind::key ? Event::Kind::keyDown : Event::Kind::buttonDown;
        // Searches by kind because other events may stand before the press in the list.
        const auto press = [&] {
            return std::find_if(events.begin(), events.end(), [&](const Event& e) { return e.kind == heard; });
        };
        ASSERT_TRUE(TestSupport::waitUntil([&] { return press() != events.end(); }));
        // A copy, since the list may grow during the next wait and leave the iterator dangling.
        const Event event = *press();
        EXPECT_NE(event.serverTimeMs, 0u);
        // Empty means no answer yet. Zero is an answer too: the press went to no window of ours.
        std::optional<quintptr> receiver;
        QObject context;
        ownPresses->findReceiver(c.kind, event.serverTimeMs, &context, [&](quintptr window) { receiver = window; });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return receiver.has_value(); }));
        EXPECT_EQ(*receiver, c.receiver);
    }
}

} // namespace
