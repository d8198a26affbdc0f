#pragma once

// The progress of a double tap of Ctrl (the Command key of the stored
// shortcuts), fed with the modifier state each time it changes. A pure state
// machine: times come in with the samples.
struct DoubleTapCommandSequence {
    // What one change of the modifiers contributes.
    struct ModifierSample {
        bool command = false;
        bool option = false;
        bool shiftOrControl = false;
        // Seconds on a monotonic clock.
        double timeS = 0;
    };
    enum class Gesture { none, doubleTap, doubleTapWithOption };

    // Time of the first press of a possible double tap; 0 when none.
    double lastPressTime = 0;
    bool lastPressOption = false;
    bool commandIsDown = false;
    // Another key or modifier was used since the last press.
    bool otherKeyPressed = false;

    // The gesture the sample completes, if any.
    Gesture handle(const ModifierSample& sample, double intervalS);
    void noteOtherKey() { otherKeyPressed = true; }
    // Keeps lastPressOption.
    void reset();
};
