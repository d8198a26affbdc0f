#pragma once

#include <QtGlobal>

#include <mutex>
#include <optional>

// Time stamps for captured audio on the monotonic clock: an anchor taken from
// the arrival of the first buffer plus the frames delivered since, so that the
// stamps follow the sound's own clock and never overlap or go back. A stream
// that falls behind the arrivals (a stretch the source did not deliver) is
// anchored anew.
class AudioSampleClock {
public:
    explicit AudioSampleClock(int sampleRate, qint64 driftToleranceNs = 100000000);

    // The time of the first of `frames` frames that arrived at arrivalNs.
    qint64 stamp(qint64 frames, qint64 arrivalNs);
    // The next buffer takes a new anchor (after a pause or a device change),
    // still not before the end of the last one.
    void reanchor();

private:
    qint64 duration(qint64 frames) const { return frames * 1000000000 / sampleRate_; }

    std::mutex mutex_;
    int sampleRate_;
    qint64 toleranceNs_;
    std::optional<qint64> anchorNs_;
    qint64 framesSinceAnchor_ = 0;
    std::optional<qint64> lastEndNs_;
};
