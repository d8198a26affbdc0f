#pragma once

#include <QByteArray>
#include <QtGlobal>

// Interleaved signed 16-bit PCM with the time of its first frame, in
// nanoseconds of the monotonic clock the video frames are stamped on.
struct AudioSampleBuffer {
    int sampleRate = 0;
    int channelCount = 0;
    QByteArray data;
    qint64 presentationTimeNs = 0;

    int bytesPerFrame() const { return channelCount * 2; }
    int frameCount() const { return bytesPerFrame() > 0 ? int(data.size() / bytesPerFrame()) : 0; }
    // The duration of frameCount frames at this rate; 0 without a rate.
    qint64 durationNs(qint64 frames) const { return sampleRate > 0 ? frames * 1000000000 / sampleRate : 0; }
    qint64 durationNs() const { return durationNs(frameCount()); }
};
