#pragma once

#include "Platform/AudioCapture.h"
#include "Platform/AudioDevices.h"
#include "Recording/Engine/AudioSampleClock.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// The microphone track's source: one input device (the default input when its
// uid names no device), converted to 16-bit mono 44.1 kHz and stamped with the
// monotonic clock as anchor + frames / 44,100.
class MicrophoneRecorder {
public:
    class RecorderError : public std::runtime_error {
    public:
        enum class Kind { audioUnitUnavailable, inputFormatUnavailable, converterUnavailable };
        explicit RecorderError(Kind kind);
        Kind kind() const { return kind_; }
        QString message() const { return QString::fromUtf8(what()); }

    private:
        Kind kind_;
    };

    static constexpr int outputSampleRate = 44100;

    MicrophoneRecorder(AudioCapture& capture, AudioDevices& devices, std::optional<QString> deviceUID);
    ~MicrophoneRecorder();
    MicrophoneRecorder(const MicrophoneRecorder&) = delete;
    MicrophoneRecorder& operator=(const MicrophoneRecorder&) = delete;

    // Throws MediaError when the input does not start.
    void start();
    // Throws MediaError; the recorder then stays paused.
    void resume();
    void pause();
    void stop();
    bool isPaused() const { return paused_; }
    bool isRunning() const { return stream_ != nullptr; }

    // Receives the converted samples on the audio system's thread.
    std::function<void(const AudioSampleBuffer&)> onSampleBuffer;

    // One captured buffer, on the audio system's thread.
    void handle(const AudioSampleBuffer& buffer, qint64 arrivalNs);

    // Frames a buffer of this length and rate takes at 44.1 kHz, truncated.
    static quint32 convertedCapacity(qint64 frameLength, int inputRate);
    // The buffer as 16-bit mono at 44.1 kHz (channels averaged, linear
    // interpolation between rates); none for an empty or shapeless buffer.
    static std::optional<AudioSampleBuffer> convert(const AudioSampleBuffer& input);

private:
    AudioCapture& capture_;
    AudioDevices& devices_;
    std::optional<QString> deviceUID_;
    std::unique_ptr<AudioCaptureStream> stream_;
    std::atomic<bool> paused_ { false };
    AudioSampleClock clock_ { outputSampleRate };
};
