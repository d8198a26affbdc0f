#include "Trigger/KeyMonitor.h"

#include "Platform/Fakes/FakeGlobalInputMonitor.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr quint32 kCtrl = GlobalInputMonitor::command;
constexpr quint32 kAlt = GlobalInputMonitor::option;
constexpr quint32 kShift = GlobalInputMonitor::shift;

class KeyMonitorTest : public ::testing::Test {
protected:
    KeyMonitorTest()
        : monitor_(
            input_, [this](const CaptureTriggerContext& context) { triggers_.push_back(context); },
            [this] { ++countdowns_; }, [this] { return nowS_; })
    {
    }

    // Ctrl (with Alt when asked) down at the time, then up 50 ms later.
    void tap(double atS, quint32 extra = 0)
    {
        nowS_ = atS;
        input_.changeModifiers(kCtrl | extra);
        nowS_ = atS + 0.05;
        input_.changeModifiers(extra);
        input_.changeModifiers(0);
    }

    // Lets deferred callbacks run, then reports how many screenshots fired.
    size_t settledTriggers()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return triggers_.size();
    }

    TestSupport::ScopedDefaults defaults_;
    FakeGlobalInputMonitor input_;
    double nowS_ = 100;
    std::vector<CaptureTriggerContext> triggers_;
    int countdowns_ = 0;
    KeyMonitor monitor_;
};

} // namespace

TEST_F(KeyMonitorTest, OneDoubleTapTriggersOnceOnALaterPass)
{
    tap(10.00);
    tap(10.25);
    EXPECT_TRUE(triggers_.empty()) << "ran inside the event delivery";
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !triggers_.empty(); }));
    EXPECT_EQ(settledTriggers(), 1U);
    ASSERT_TRUE(triggers_.front().trace);
    EXPECT_EQ(countdowns_, 0);
}

TEST_F(KeyMonitorTest, TooSlowAKeyShiftOrAnotherWindowCancels)
{
    tap(10.00);
    tap(10.35);
    EXPECT_EQ(settledTriggers(), 0U);

    tap(20.00);
    input_.pressKey(0);
    tap(20.10);
    EXPECT_EQ(settledTriggers(), 0U);

    tap(30.00);
    input_.changeModifiers(kShift);
    input_.changeModifiers(0);
    tap(30.10);
    EXPECT_EQ(settledTriggers(), 0U);

    tap(40.00);
    monitor_.activeWindowChanged();
    tap(40.10);
    EXPECT_EQ(settledTriggers(), 0U);

    // The last of each pair started a new gesture.
    tap(40.20);
    EXPECT_EQ(settledTriggers(), 1U);
}

TEST_F(KeyMonitorTest, AltOnBothTapsStartsTheCountdownEvenWithoutThePlainDoubleTap)
{
    monitor_.setRegularDoubleTapEnabled(false);
    tap(10.00, kAlt);
    tap(10.20, kAlt);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return countdowns_ == 1; }));
    tap(11.00);
    tap(11.10);
    EXPECT_EQ(settledTriggers(), 0U);
}

TEST_F(KeyMonitorTest, ASetIntervalAndDisablingApply)
{
    defaults_.db().setDouble(QStringLiteral("doubleTapInterval"), 0.5);
    tap(10.00);
    tap(10.45);
    EXPECT_EQ(settledTriggers(), 1U);

    defaults_.db().setDouble(QStringLiteral("doubleTapInterval"), -1);
    tap(20.00);
    tap(20.45);
    EXPECT_EQ(settledTriggers(), 1U);

    tap(30.00);
    monitor_.setEnabled(false);
    tap(30.10);
    monitor_.setEnabled(true);
    tap(30.20);
    EXPECT_EQ(settledTriggers(), 1U) << "a disabled monitor must start from a reset sequence";
}
