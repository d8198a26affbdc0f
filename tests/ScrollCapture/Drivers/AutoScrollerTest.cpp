/*
 * Runs the scroller against fake input and keyboard devices and checks how a run starts, ends and
 * lets go of the keyboard. A test hands start() a step callback with a fixed result, which decides
 * how the run goes, and a finish callback where the ending matters. Steps run off the test thread,
 * so outcomes are awaited with waitUntil. Before asserting that a stopped run does nothing more, a
 * test calls waitForLoops() so that no late step can slip past the check.
 */
#include "ScrollCapture/Drivers/AutoScroller.h"

#include "Platform/Fakes/FakeKeyboardGrab.h"
#include "Platform/Fakes/FakeSyntheticInput.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

namespace {

using StepResult = AutoScroller::StepResult;
using FinishReason = AutoScroller::FinishReason;

// Members are destroyed in reverse order, so the scroller goes before the fakes it was given
// pointers to and the counter its key callback writes. Keep it last.
struct Harness {
    FakeSyntheticInput input;
    FakeKeyboardGrab keyboard;
    int keyPresses = 0;
    std::unique_ptr<AutoScroller> scroller;

    // A fast scroller over a 400-point area centred on (300, 250).
    explicit Harness(double scale = 1)
        : scroller(std::make_unique<AutoScroller>(
            QPointF(300, 250), QRectF(100, 50, 400, 400), 480, 4, [this] { ++keyPresses; },
            AutoScroller::Devices { &input, &keyboard, scale }))
    {
    }
};

// A capture step that the test lets go.
class Gate {
public:
    void open()
    {
        std::lock_guard guard(lock_);
        open_ = true;
        changed_.notify_all();
    }
    void pass()
    {
        std::unique_lock guard(lock_);
        // Set before the wait, so entered() can report a step that is still blocked here.
        entered_ = true;
        // The predicate covers a gate opened before the step arrives, when the notification has
        // already gone by, and also spurious wake-ups.
        changed_.wait(guard, [this] { return open_; });
    }
    bool entered() const
    {
        std::lock_guard guard(lock_);
        return entered_;
    }

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = false;
    bool entered_ = false;
};

} // namespace

TEST(AutoScrollerTest, ScrolledStepsWithoutNewRowsCompleteTheRun)
{
    Harness h(2);
    // Atomic because the step callback increments it on another thread while the test reads it.
    std::atomic<int> steps { 0 };
    std::optional<FinishReason> finished;
    h.scroller->start(
        [&] {
            ++steps;
            return StepResult::stalled;
        },
        [&](FinishReason reason) { finished = reason; });
    EXPECT_TRUE(h.keyboard.isHeld());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return finished.has_value(); }, 20000));
    EXPECT_EQ(*finished, FinishReason::completed);
    // Four is only the lower bound: a step that saw no scrolling also returns stalled but does not
    // count towards the end.
    EXPECT_GE(steps, 4);
    EXPECT_GT(h.input.clicks(), 0);
    // Clicks go to the area's centre, in root pixels.
    EXPECT_EQ(h.input.lastPosition(), QPoint(600, 500));
    EXPECT_TRUE(h.scroller->motion().paused);
    // The motion has stopped for good.
    const int clicks = h.scroller->postedWheelClicks();
    h.scroller->waitForLoops();
    EXPECT_EQ(h.scroller->postedWheelClicks(), clicks);
    h.scroller->stop();
    EXPECT_FALSE(h.keyboard.isHeld());
}

TEST(AutoScrollerTest, FourFailedGrabsFailTheRunAndHoldTheMotion)
{
    Harness h;
    std::atomic<int> steps { 0 };
    std::optional<FinishReason> finished;
    h.scroller->start(
        [&] {
            ++steps;
            return StepResult::retry;
        },
        [&](FinishReason reason) { finished = reason; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return finished.has_value(); }, 20000));
    EXPECT_EQ(*finished, FinishReason::failed);
    // Failed grabs count whether or not anything scrolled, so the number is exact, and a fifth
    // step after the failure would break it.
    EXPECT_EQ(steps, 4);
}

TEST(AutoScrollerTest, AnAreaShorterThanAWheelClickStillScrolls)
{
    FakeSyntheticInput input;
    // 35 % of 40 points may run ahead: less than one click.
    AutoScroller scroller(QPointF(20, 20), QRectF(0, 0, 40, 40), 80, 4, nullptr, { &input, nullptr, 1 });
    std::optional<FinishReason> finished;
    scroller.start([] { return StepResult::stalled; }, [&](FinishReason reason) { finished = reason; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return finished.has_value(); }, 30000));
    EXPECT_EQ(*finished, FinishReason::completed);
    // The run completes only after four stalled steps that each had scrolling, hence at least four
    // clicks, although the budget of 14 points is less than one.
    EXPECT_GE(input.clicks(), 4);
}

TEST(AutoScrollerTest, StoppingDuringAStepReportsNothing)
{
    Harness h;
    Gate gate;
    bool finished = false;
    h.scroller->start(
        [&] {
            gate.pass();
            return StepResult::finished;
        },
        [&](FinishReason) { finished = true; });
    // Makes sure that stop() lands while the step is blocked inside the gate, not before it has
    // begun.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return gate.entered(); }));
    // Must return without waiting for the step: the gate opens only further down, so a stop() that
    // joined the loops would hang here.
    h.scroller->stop();
    EXPECT_FALSE(h.keyboard.isHeld());
    gate.open();
    // Has to follow gate.open(), or the blocked step would never end. It also keeps the step from
    // touching the gate after it is gone, since the gate is destroyed before the harness.
    h.scroller->waitForLoops();
    // Delivers whatever the step's result may have queued, so a wrongly sent report would arrive
    // before the check.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(finished);
}

TEST(AutoScrollerTest, AKeyPressStopsTheRunOnce)
{
    Harness h;
    bool finished = false;
    h.scroller->start([] { return StepResult::progressed; }, [&](FinishReason) { finished = true; });
    h.keyboard.pressKey();
    h.keyboard.pressKey();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return h.keyPresses > 0; }));
    // The key press alone stops the run; stop() has not been called yet.
    EXPECT_TRUE(h.scroller->isStopped());
    h.scroller->waitForLoops();
    QCoreApplication::processEvents();
    // Checked only after the loops have ended and events are processed, so a second notification
    // would have had its chance to arrive.
    EXPECT_EQ(h.keyPresses, 1);
    EXPECT_FALSE(finished);
    // The owner stops it in answer; the keyboard is let go.
    h.scroller->stop();
    EXPECT_FALSE(h.keyboard.isHeld());
}

TEST(AutoScrollerTest, WithoutTheKeyboardItStillRunsAndDestructionLetsGo)
{
    Harness h;
    h.keyboard.setGrabSucceeds(false);
    std::atomic<int> steps { 0 };
    h.scroller->start(
        [&] {
            ++steps;
            return StepResult::progressed;
        },
        nullptr);
    EXPECT_FALSE(h.keyboard.isHeld());
    // Two steps show that the run goes on past its first step without the grab.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return steps >= 2; }));

    Harness held;
    held.scroller->start([] { return StepResult::progressed; }, nullptr);
    EXPECT_TRUE(held.keyboard.isHeld());
    // No stop() comes first, so the destructor itself has to release the keyboard, and exactly
    // once.
    held.scroller.reset();
    EXPECT_FALSE(held.keyboard.isHeld());
    EXPECT_EQ(held.keyboard.releaseCount(), 1);
}
