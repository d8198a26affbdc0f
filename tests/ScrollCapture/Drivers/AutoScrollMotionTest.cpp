/*
 * Checks the two objects that pace an automatic scroll: one turns elapsed time into whole points
 * to scroll, the other decides after a capture step whether to proceed, hold or finish. Both keep
 * state between calls, so the order of calls inside a test matters and later expected values build
 * on earlier ones. The motion's fields are set directly here, which lets a test pause it or
 * confirm travel without running a scroller.
 */
#include "ScrollCapture/Drivers/AutoScrollMotion.h"
#include "ScrollCapture/Drivers/AutoScrollStepPolicy.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

TEST(AutoScrollMotionTest, SpeedAndRunAheadFromTheArea)
{
    struct Case {
        double speed;
        double height;
        double expectedSpeed;
        int expectedAhead;
    };
    // Speed has a floor of 1, which NaN also gets. The run-ahead is 35 % of the height, again at
    // least 1: 400 gives 140, while 2 gives 0.7 and is raised to 1. With a budget of 0 a tiny area
    // could never move.
    const Case cases[] = {
        { 0.5, 100, 1, 35 },
        { 240, 2, 240, 1 },
        { 80, 0, 80, 1 },
        { std::numeric_limits<double>::quiet_NaN(), 400, 1, 140 },
    };
    for (const Case& c : cases) {
        const AutoScrollMotion motion = AutoScrollMotion::make(c.speed, c.height);
        EXPECT_EQ(motion.speed, c.expectedSpeed) << c.speed;
        EXPECT_EQ(motion.maximumUnconfirmedTravel, c.expectedAhead) << c.height;
    }
}

TEST(AutoScrollMotionTest, TicksScrollAtTheSpeedWithinTheBudget)
{
    AutoScrollMotion motion = AutoScrollMotion::make(90, 1000);
    // 1.5 points a tick: the half is carried.
    EXPECT_EQ(motion.advance(1.0 / 60), 1);
    EXPECT_EQ(motion.advance(1.0 / 60), 2);
    EXPECT_EQ(motion.totalTravel, 3);
    // A late tick moves at most 1/30 s worth; time running backwards moves nothing.
    EXPECT_EQ(motion.advance(5.0), 3);
    EXPECT_EQ(motion.advance(-1.0), 0);
    // At 90 points a second the next tick would be worth 3, so the 0 comes from the pause alone.
    motion.paused = true;
    EXPECT_EQ(motion.advance(1.0 / 30), 0);

    AutoScrollMotion fast = AutoScrollMotion::make(3000, 100);
    // 3000 / 30 is 100 points, cut to the budget of 35.
    EXPECT_EQ(fast.advance(1.0 / 30), 35);
    EXPECT_TRUE(fast.isAtBudget());
    EXPECT_EQ(fast.advance(1.0 / 30), 0);
    // The 65 points cut off are dropped, not carried; otherwise they would come out as a burst
    // once travel is confirmed.
    EXPECT_EQ(fast.fractionalTravel, 0);
    // Confirming 20 of the 35 leaves 15 outstanding, so 35 - 15 = 20 more may go out, for a total
    // of 55.
    fast.confirmedTravel = 20;
    EXPECT_EQ(fast.advance(1.0 / 30), 20);
    EXPECT_EQ(fast.totalTravel, 55);
}

TEST(AutoScrollStepPolicyTest, RunsEndAsTheTableSays)
{
    using R = AutoScrollStepPolicy::StepResult;
    using A = AutoScrollStepPolicy::Action;
    struct Step {
        R result;
        // Stalled and revisited steps count towards the limit of four only when this is true.
        bool hadScroll;
        A expected;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // Tells the two kinds of finish apart, since the action is the same for a completed and a
        // failed run.
        bool failed;
    };
    // The eight-step case counts from the first retry: retry, stall, retry and five stalls make 8.
    // Its stalls come without scrolling and its retries are not consecutive, so neither limit of
    // four can be what ends it.
    const std::vector<Case> cases {
        { "four scrolled steps without new rows end the run",
            { { R::progressed, true, A::proceed }, { R::stalled, true, A::proceed }, { R::revisited, true, A::proceed },
                { R::stalled, true, A::proceed }, { R::stalled, true, A::finish } },
            false },
        { "steps without scrolling do not count as stalls",
            { { R::stalled, false, A::proceed }, { R::stalled, false, A::proceed }, { R::stalled, false, A::proceed },
                { R::stalled, false, A::proceed }, { R::stalled, false, A::proceed } },
            false },
        { "progress clears the stall count",
            { { R::stalled, true, A::proceed }, { R::stalled, true, A::proceed }, { R::stalled, true, A::proceed },
                { R::progressed, true, A::proceed }, { R::stalled, true, A::proceed } },
            false },
        { "four failed grabs in a row fail the run",
            { { R::retry, true, A::hold }, { R::retry, false, A::hold }, { R::retry, false, A::hold },
                { R::retry, false, A::finish } },
            true },
        { "a failed grab followed by a good one scrolls on",
            { { R::retry, true, A::hold }, { R::progressed, false, A::proceed } }, false },
        { "eight unproductive steps after a failure fail the run",
            { { R::retry, true, A::hold }, { R::stalled, false, A::proceed }, { R::retry, false, A::hold },
                { R::stalled, false, A::proceed }, { R::stalled, false, A::proceed }, { R::stalled, false, A::proceed },
                { R::stalled, false, A::proceed }, { R::stalled, false, A::finish } },
            true },
        { "the frame limit ends the run as completed", { { R::finished, true, A::finish } }, false },
    };
    for (const Case& c : cases) {
        // The counts persist across accept() calls, so each case needs a fresh policy.
        AutoScrollStepPolicy policy;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            EXPECT_EQ(policy.accept(c.steps[i].result, c.steps[i].hadScroll), c.steps[i].expected)
                << c.name << ", step " << i;
        }
        EXPECT_EQ(policy.failed, c.failed) << c.name;
    }
}
