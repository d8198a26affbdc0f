/*
 * Drives the fake input monitor by hand to check how handlers are called and how their
 * subscriptions end. Dropping a subscription object is what unregisters its handler, so the tests
 * reset these objects before, during and after events, and even after the monitor is gone.
 */
#include "Platform/Fakes/FakeGlobalInputMonitor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Event = GlobalInputMonitor::Event;

TEST(GlobalInputHandlersTest, EveryMonitorHearsEachEventUntilItsSubscriptionEnds)
{
    FakeGlobalInputMonitor monitor;
    std::vector<int> heard;
    auto first = monitor.addMonitor([&](const Event&) { heard.push_back(1); });
    auto second = monitor.addMonitor([&](const Event&) { heard.push_back(2); });
    monitor.pressEscape();
    first.reset();
    monitor.pressKey();
    // Escape reaches both handlers, giving 1 and 2; the key press comes after the first
    // subscription ended and adds only the second 2.
    EXPECT_EQ(heard, (std::vector<int> { 1, 2, 2 }));
    second.reset();
    EXPECT_EQ(monitor.monitorCount(), 0u);
}

TEST(GlobalInputHandlersTest, AHandlerMayEndItsOwnAndOtherSubscriptionsWhileItRuns)
{
    FakeGlobalInputMonitor monitor;
    std::unique_ptr<GlobalInputMonitor::Subscription> later;
    std::unique_ptr<GlobalInputMonitor::Subscription> self;
    int laterCalls = 0;
    int selfCalls = 0;
    // The handler destroys its own subscription while it runs, and also the one registered after
    // it, which must then miss even the event now being delivered.
    self = monitor.addMonitor([&](const Event&) {
        ++selfCalls;
        self.reset();
        later.reset();
    });
    later = monitor.addMonitor([&](const Event&) { ++laterCalls; });
    monitor.pressButton(3);
    monitor.pressButton(3);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(laterCalls, 0);
}

TEST(GlobalInputHandlersTest, ASubscriptionOutlivingItsMonitorEndsQuietly)
{
    auto monitor = std::make_unique<FakeGlobalInputMonitor>();
    auto subscription = monitor->addMonitor([](const Event&) {});
    monitor.reset();
    subscription.reset();
    SUCCEED();
}

TEST(GlobalInputHandlersTest, TheFakeKeepsTheModifiersOfTheLastEvent)
{
    FakeGlobalInputMonitor monitor;
    monitor.changeModifiers(GlobalInputMonitor::command | GlobalInputMonitor::shift);
    EXPECT_EQ(monitor.currentModifiers(), GlobalInputMonitor::command | GlobalInputMonitor::shift);
    monitor.pressEscape(0);
    EXPECT_EQ(monitor.currentModifiers(), 0u);
}

} // namespace
