#include "Trigger/KeyMonitor.h"

#include "Platform/Fakes/FakeGlobalInputMonitor.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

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

TEST_F(KeyMonitorTest, ACtrlChordHeldAcrossAResetIsNoTap)
{
    // Ctrl+Shift+E, the sequence reset while the chord is held, then a quick
    // Ctrl tap: letting go of Shift is no press of Ctrl, so no double tap.
    struct Case {
        const char* what;
        std::function<void(KeyMonitor&)> reset;
    };
    const Case cases[] = {
        { "another window became active", [](KeyMonitor& m) { m.activeWindowChanged(); } },
        { "the monitor was off for a moment",
            [](KeyMonitor& m) {
                m.setEnabled(false);
                m.setEnabled(true);
            } },
        { "the plain double tap was off for a moment",
            [](KeyMonitor& m) {
                m.setRegularDoubleTapEnabled(false);
                m.setRegularDoubleTapEnabled(true);
            } },
        { "the sequence was reset", [](KeyMonitor& m) { m.resetSequence(); } },
    };
    double at = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nowS_ = at;
        input_.changeModifiers(kCtrl);
        input_.changeModifiers(kCtrl | kShift);
        input_.pressKey(kCtrl | kShift);
        c.reset(monitor_);
        nowS_ = at + 0.05;
        input_.changeModifiers(kCtrl);
        input_.changeModifiers(0);
        tap(at + 0.15);
        EXPECT_EQ(settledTriggers(), 0U);
        // The keyboard is still followed: a real double tap after it counts.
        tap(at + 1.00);
        tap(at + 1.10);
        EXPECT_EQ(settledTriggers(), 1U);
        triggers_.clear();
        at += 10;
    }

    // Ctrl let go while the monitor was off: the next tap is a press.
    nowS_ = at;
    input_.changeModifiers(kCtrl);
    monitor_.setEnabled(false);
    input_.changeModifiers(0);
    monitor_.setEnabled(true);
    tap(at + 0.10);
    tap(at + 0.20);
    EXPECT_EQ(settledTriggers(), 1U);
}

namespace {

// Input that carries its own time (the X server's, in wrapping milliseconds)
// and reaches the monitor whenever the program gets to it.
class StampedKeyMonitorTest : public KeyMonitorTest {
protected:
    void send(quint32 modifiers, quint32 stampMs)
    {
        GlobalInputMonitor::Event event;
        event.modifiers = modifiers;
        event.serverTimeMs = stampMs;
        input_.send(event);
    }

    // Ctrl down at the stamp and up 50 ms later, handled at the monitor's clock time.
    void tap(quint32 stampMs, double handledAtS)
    {
        nowS_ = handledAtS;
        send(kCtrl, stampMs);
        send(0, stampMs + 50);
    }
};

} // namespace

TEST_F(StampedKeyMonitorTest, TapsCountByWhenTheyHappenedHoweverLateTheyAreHandled)
{
    struct Case {
        const char* what;
        quint32 firstMs;
        quint32 secondMs;
        double firstHandledS;
        double secondHandledS;
        size_t triggers;
    };
    // In the order they happen: the stamps wrap after 49.7 days.
    const Case cases[] = {
        { "close taps across the wrap of the stamps", 0xffffff00u, 0x10u, 100, 100.01, 1 },
        { "close taps, the second handled a second late", 10000, 10250, 200, 201, 1 },
        { "taps too far apart, handled at once", 20000, 20350, 300, 300, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        monitor_.resetSequence();
        triggers_.clear();
        tap(c.firstMs, c.firstHandledS);
        tap(c.secondMs, c.secondHandledS);
        EXPECT_EQ(settledTriggers(), c.triggers);
    }
}

TEST_F(StampedKeyMonitorTest, AnActiveWindowChangeCancelsOnlyWhenItCameAfterTheFirstTap)
{
    // The change is heard between the taps, as when the window manager's
    // news travels slower than the input; its own time tells where it belongs.
    struct Case {
        const char* what;
        std::optional<qint32> changeAfterFirstTapMs;
        size_t triggers;
    };
    const Case cases[] = {
        { "made just before the first tap", -1, 1 },
        { "made in the same millisecond", 0, 1 },
        { "made between the taps", 60, 0 },
        { "of unknown time", std::nullopt, 0 },
    };
    quint32 at = 50000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        triggers_.clear();
        tap(at, 500);
        monitor_.activeWindowChanged(c.changeAfterFirstTapMs ? at + quint32(*c.changeAfterFirstTapMs) : 0);
        tap(at + 100, 500);
        EXPECT_EQ(settledTriggers(), c.triggers);
        at += 10000;
    }
}
