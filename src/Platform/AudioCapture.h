#pragma once

#include "Platform/AudioSampleBuffer.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// What to record: the sound the default output plays, or an input device
// (the default input when no name is given).
struct AudioCaptureSource {
    enum class Kind { systemAudio, input };
    Kind kind = Kind::input;
    std::optional<QString> inputName;

    static AudioCaptureSource systemAudio() { return { Kind::systemAudio, std::nullopt }; }
    static AudioCaptureSource input(std::optional<QString> name) { return { Kind::input, std::move(name) }; }
};

// Signed 16-bit interleaved PCM in the requested shape; the audio system
// converts whatever the device delivers.
struct AudioCaptureFormat {
    int sampleRate = 44100;
    int channelCount = 1;
};

// A running capture; destroying it stops it, and no buffer is handed on after
// the destructor has returned.
class AudioCaptureStream {
public:
    virtual ~AudioCaptureStream() = default;
    // A paused stream delivers nothing until it is resumed.
    virtual void setPaused(bool paused) = 0;
};

class AudioCapture {
public:
    // Called on the audio system's thread with each buffer and the monotonic
    // time (ns) at which it arrived; the buffer's own time is not set.
    using BufferHandler = std::function<void(const AudioSampleBuffer& buffer, qint64 arrivalNs)>;

    virtual ~AudioCapture() = default;
    // Throws MediaError when the source does not exist or does not start.
    virtual std::unique_ptr<AudioCaptureStream> start(
        const AudioCaptureSource& source, const AudioCaptureFormat& format, BufferHandler onBuffer)
        = 0;
};
