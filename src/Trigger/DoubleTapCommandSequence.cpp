/*
 * Recognizes two quick Ctrl presses, with a release between them and the same option state. A
 * completed gesture clears the first press, so with a 0.3 s interval, presses at 10.0, 10.2 and
 * 10.3 give one double tap and a new first press.
 */
#include "Trigger/DoubleTapCommandSequence.h"

DoubleTapCommandSequence::Gesture DoubleTapCommandSequence::handle(const ModifierSample& sample, double intervalS)
{
    if (sample.shiftOrControl) {
        otherKeyPressed = true;
        // Remembering a held Ctrl keeps the release of Shift from looking like a new press.
        commandIsDown = sample.command;
        return Gesture::none;
    }
    if (!sample.command) {
        commandIsDown = false;
        return Gesture::none;
    }
    if (commandIsDown) {
        // Ctrl still held while another modifier changed.
        return Gesture::none;
    }
    // 0 stands for "no first press", whatever the clock reads.
    const bool secondPress = !otherKeyPressed && lastPressTime > 0 && sample.timeS - lastPressTime < intervalS
        && sample.option == lastPressOption;
    commandIsDown = true;
    otherKeyPressed = false;
    if (!secondPress) {
        lastPressTime = sample.timeS;
        lastPressOption = sample.option;
        return Gesture::none;
    }
    lastPressTime = 0;
    return sample.option ? Gesture::doubleTapWithOption : Gesture::doubleTap;
}

void DoubleTapCommandSequence::reset()
{
    lastPressTime = 0;
    commandIsDown = false;
    otherKeyPressed = false;
}
