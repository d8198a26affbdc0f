/*
 * Turns buffer arrival times into gapless stamps by counting frames from an anchor.
 */
#include "Recording/Engine/AudioSampleClock.h"

#include <algorithm>

AudioSampleClock::AudioSampleClock(int sampleRate, qint64 driftToleranceNs)
    : sampleRate_(std::max(sampleRate, 1))
    , toleranceNs_(driftToleranceNs)
{
}

qint64 AudioSampleClock::stamp(qint64 frames, qint64 arrivalNs)
{
    std::lock_guard lock(mutex_);
    // The buffer was being captured during the time it lasts before it arrived.
    const qint64 measured = arrivalNs - duration(frames);
    // Only lateness beyond the tolerance moves the anchor; early buffers just follow the count.
    if (!anchorNs_ || measured - (*anchorNs_ + duration(framesSinceAnchor_)) > toleranceNs_) {
        anchorNs_ = lastEndNs_ ? std::max(measured, *lastEndNs_) : measured;
        framesSinceAnchor_ = 0;
    }
    // Computed from the total count, so the rounding of single durations does not add up.
    const qint64 start = *anchorNs_ + duration(framesSinceAnchor_);
    framesSinceAnchor_ += frames;
    lastEndNs_ = *anchorNs_ + duration(framesSinceAnchor_);
    return start;
}

void AudioSampleClock::reanchor()
{
    std::lock_guard lock(mutex_);
    anchorNs_.reset();
    framesSinceAnchor_ = 0;
}
