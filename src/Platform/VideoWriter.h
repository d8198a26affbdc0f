#pragma once

#include "Platform/AudioSampleBuffer.h"

#include <QImage>
#include <QString>

#include <optional>
#include <vector>

// The H.264 track of a recording: High profile, CABAC, BT.709 primaries,
// transfer and matrix, at an even pixel size.
struct VideoOutputSettings {
    int width = 0;
    int height = 0;
    qint64 averageBitRate = 0;
    int expectedSourceFrameRate = 0;
    int maxKeyFrameInterval = 1;
};

// One AAC track.
struct AudioTrackSettings {
    int sampleRate = 44100;
    int channelCount = 2;
    // 96 is the high quality level.
    int quality = 96;
};

// An MP4 file with one H.264 track and AAC tracks, written from frames and
// samples stamped on the monotonic clock. The session start maps a source time
// to the file's time zero; everything before it is cut. Appends are made from
// one thread at a time and never wait for the encoder to catch up: a writer
// that is not ready refuses the frame. What was written stays playable up to
// the last complete fragment even when the file is never finished.
class VideoWriter {
public:
    virtual ~VideoWriter() = default;

    // Writes through a duplicate of the descriptor of an empty, seekable file.
    // Throws MediaError.
    virtual void open(int fd, const VideoOutputSettings& video, const std::vector<AudioTrackSettings>& audioTracks) = 0;
    virtual void startSession(qint64 sourceTimeNs) = 0;

    virtual bool isVideoReadyForMoreMediaData() const = 0;
    // A 32-bit RGB image; scaled to the track's size when it has another one.
    virtual bool appendVideoFrame(const QImage& frame, qint64 timeNs) = 0;
    virtual bool isAudioReadyForMoreMediaData(int track) const = 0;
    virtual bool appendAudio(int track, const AudioSampleBuffer& sample) = 0;

    // Why writing to the file failed (the disk full, a file-size limit); none
    // while it works. After a failure every append is refused.
    virtual std::optional<QString> writeError() const = 0;

    // Ends every track and completes the file; the error text on failure.
    virtual std::optional<QString> finishWriting() = 0;
    // Stops without completing the file.
    virtual void cancelWriting() = 0;
};
