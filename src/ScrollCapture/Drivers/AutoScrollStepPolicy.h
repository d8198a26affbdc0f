#pragma once

// Decides from the results of the capture steps when the automatic scroller
// scrolls on, holds still, or ends. Local to one run.
struct AutoScrollStepPolicy {
    enum class StepResult { progressed, revisited, stalled, retry, finished };
    enum class Action { proceed, hold, finish };

    int stallLimit = 4;
    // Steps without progress during which the motion scrolled.
    int stalledSteps = 0;
    int consecutiveRetries = 0;
    // Steps without progress since the last progress.
    int unproductiveSteps = 0;
    bool isRecovering = false;
    // The run ends as failed.
    bool failed = false;

    // `hadScroll`: the content was scrolled since the previous step.
    Action accept(StepResult result, bool hadScroll);
};
