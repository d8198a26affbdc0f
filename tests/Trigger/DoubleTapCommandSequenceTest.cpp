/*
 * Feeds scripted key steps with made-up times to the double-tap recogniser and compares the
 * gestures it reports. The run helper turns each modifier step into a sample of what is held down,
 * passes it on and keeps the results other than none. Each case gets a new recogniser, because it
 * remembers earlier taps between calls. The times come from the table, so no test has to wait.
 */
#include "Trigger/DoubleTapCommandSequence.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Gesture = DoubleTapCommandSequence::Gesture;

struct Step {
    enum Kind { ctrlDown, ctrlUp, altCtrlDown, altDown, shiftDown, shiftUp, key } kind;
    double timeS = 0;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<Gesture> expected; // the gestures, in order
    double intervalS = 0.3;
};

std::vector<Gesture> run(const Case& c)
{
    DoubleTapCommandSequence sequence;
    std::vector<Gesture> gestures;
    for (const Step& step : c.steps) {
        DoubleTapCommandSequence::ModifierSample sample;
        sample.timeS = step.timeS;
        switch (step.kind) {
        case Step::ctrlDown:
            sample.command = true;
            break;
        case Step::altCtrlDown:
            sample.command = true;
            sample.option = true;
            break;
        // Gives the same sample as altCtrlDown. Only the sample before it, with Ctrl already down,
        // shows that this is no new press.
        case Step::altDown:
            sample.command = true; // Alt pressed while Ctrl is held
            sample.option = true;
            break;
        case Step::shiftDown:
            sample.shiftOrControl = true;
            break;
        // A sample tells what is held after the event, so releasing the last key leaves all flags
        // false.
        case Step::ctrlUp:
        case Step::shiftUp:
            break;
        case Step::key:
            // Other keys are no modifier samples; they are reported on their own and yield no
            // gesture.
            sequence.noteOtherKey();
            continue;
        }
        const Gesture gesture = sequence.handle(sample, c.intervalS);
        if (gesture != Gesture::none) {
            gestures.push_back(gesture);
        }
    }
    return gestures;
}

} // namespace

TEST(DoubleTapCommandSequence, RecognisesTheGestureAndNothingElse)
{
    // The gap runs from press to press and has to be shorter than the interval: 10.0 to 10.25 is
    // 0.25 s, below 0.3. A press that comes too late counts as a new first tap, so 10.35 and 10.5
    // make a pair 0.15 s apart. A finished gesture uses up both taps, so a third one has nothing
    // to pair with.
    const Case cases[] = {
        { "taps at 10.00 and 10.25 s", { { Step::ctrlDown, 10.0 }, { Step::ctrlUp, 10.1 }, { Step::ctrlDown, 10.25 } },
            { Gesture::doubleTap } },
        { "10.35 s is too late and starts anew",
            { { Step::ctrlDown, 10.0 }, { Step::ctrlUp, 10.1 }, { Step::ctrlDown, 10.35 }, { Step::ctrlUp, 10.4 },
                { Step::ctrlDown, 10.5 } },
            { Gesture::doubleTap } },
        { "exactly the interval is not enough",
            { { Step::ctrlDown, 10.0 }, { Step::ctrlUp, 10.1 }, { Step::ctrlDown, 10.3 } }, {} },
        { "a longer interval setting", { { Step::ctrlDown, 10.0 }, { Step::ctrlUp, 10.1 }, { Step::ctrlDown, 10.45 } },
            { Gesture::doubleTap }, 0.5 },
        { "a key between the taps (Ctrl+C)",
            { { Step::ctrlDown, 10.0 }, { Step::key, 10.05 }, { Step::ctrlUp, 10.1 }, { Step::ctrlDown, 10.2 } }, {} },
        { "Shift between the taps",
            { { Step::ctrlDown, 10.0 }, { Step::ctrlUp, 10.05 }, { Step::shiftDown, 10.1 }, { Step::shiftUp, 10.12 },
                { Step::ctrlDown, 10.2 } },
            {} },
        { "Alt on both taps", { { Step::altCtrlDown, 10.0 }, { Step::ctrlUp, 10.1 }, { Step::altCtrlDown, 10.2 } },
            { Gesture::doubleTapWithOption } },
        { "Alt on one tap only",
            { { Step::ctrlDown, 10.0 }, { Step::ctrlUp, 10.1 }, { Step::altCtrlDown, 10.2 }, { Step::ctrlUp, 10.25 },
                { Step::altCtrlDown, 10.3 } },
            { Gesture::doubleTapWithOption } },
        { "Alt pressed while Ctrl is held is no second press", { { Step::ctrlDown, 10.0 }, { Step::altDown, 10.1 } },
            {} },
        { "a third quick tap starts a new gesture",
            { { Step::ctrlDown, 10.0 }, { Step::ctrlUp, 10.05 }, { Step::ctrlDown, 10.1 }, { Step::ctrlUp, 10.15 },
                { Step::ctrlDown, 10.2 } },
            { Gesture::doubleTap } },
        { "the first tap right after the clock starts", { { Step::ctrlDown, 0.1 } }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c), c.expected);
    }
}

TEST(DoubleTapCommandSequence, AResetForgetsTheFirstTapButNotItsAlt)
{
    DoubleTapCommandSequence sequence;
    EXPECT_EQ(sequence.handle({ true, true, false, 10.0 }, 0.3), Gesture::none);
    sequence.handle({ false, false, false, 10.05 }, 0.3);
    sequence.reset();
    // Zero means that no tap is stored. That is why a first press at 0.1 s in the table above must
    // not pass for a second one.
    EXPECT_EQ(sequence.lastPressTime, 0);
    EXPECT_TRUE(sequence.lastPressOption);
    // Only 0.1 s after the first press, so without the reset this would be a double tap with Alt.
    EXPECT_EQ(sequence.handle({ true, true, false, 10.1 }, 0.3), Gesture::none);
}
