/*
 * Keeps the counters by which a run of capture steps scrolls on, holds still or ends. Progress
 * clears them all, while a step without progress raises those that apply until one reaches its
 * limit; a limit reached through retries also sets `failed`.
 */
#include "ScrollCapture/Drivers/AutoScrollStepPolicy.h"

AutoScrollStepPolicy::Action AutoScrollStepPolicy::accept(StepResult result, bool hadScroll)
{
    const int limit = stallLimit;
    const auto stallRule = [&] {
        // Retries and stalls reset each other's counter, so a mix of both is bounded by their sum.
        // With a limit of 4, the eighth step since the last progress ends the run as failed.
        if (isRecovering && unproductiveSteps >= 2 * limit) {
            failed = true;
            return Action::finish;
        }
        return stalledSteps >= limit ? Action::finish : Action::proceed;
    };
    switch (result) {
    case StepResult::progressed:
        stalledSteps = 0;
        consecutiveRetries = 0;
        unproductiveSteps = 0;
        isRecovering = false;
        return Action::proceed;
    case StepResult::revisited:
    case StepResult::stalled:
        consecutiveRetries = 0;
        if (hadScroll) {
            ++stalledSteps;
            ++unproductiveSteps;
            return stallRule();
        }
        // Nothing was scrolled, so an unchanged frame is no sign of the end and stalledSteps stays
        // as it is.
        if (isRecovering) {
            ++unproductiveSteps;
            return stallRule();
        }
        return stalledSteps >= limit ? Action::finish : Action::proceed;
    case StepResult::retry:
        stalledSteps = 0;
        ++consecutiveRetries;
        ++unproductiveSteps;
        isRecovering = true;
        if (consecutiveRetries >= limit || unproductiveSteps >= 2 * limit) {
            failed = true;
            return Action::finish;
        }
        return Action::hold;
    case StepResult::finished:
        return Action::finish;
    }
    return Action::finish;
}
