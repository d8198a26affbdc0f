#include "Platform/GlobalInputMonitor.h"

#include "support/TestSupport.h"
#include "support/x11/X11DesktopTest.h"
#include "support/x11/XdoTool.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <vector>

namespace {

using Event = GlobalInputMonitor::Event;

// Sends input through XTest, as a user at another program's window would.
class X11GlobalInputMonitorTest : public TestSupport::X11DesktopTest {
protected:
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
    EXPECT_EQ(events[1].modifiers, GlobalInputMonitor::command | GlobalInputMonitor::shift);
    xdotool({ QStringLiteral("key"), QStringLiteral("Escape") });
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_TRUE(events[2].isEscape);
    EXPECT_EQ(events[2].modifiers, GlobalInputMonitor::command | GlobalInputMonitor::shift);
    xdotool({ QStringLiteral("keyup"), QStringLiteral("Shift_L"), QStringLiteral("Control_L") });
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

    subscription.reset();
    std::vector<Event> later;
    auto other = monitor->addMonitor([&](const Event& event) { later.push_back(event); });
    xdotool({ QStringLiteral("click"), QStringLiteral("1") });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !later.empty(); }));
    EXPECT_EQ(later[0].button, 1);
    EXPECT_EQ(events.size(), 1u);
}

} // namespace
