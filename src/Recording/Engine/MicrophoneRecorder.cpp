/*
 * Turns the buffers of one input stream into stamped mono samples for the recording. start opens
 * the stream, whose callback runs handle on the audio thread; handle drops the buffer while
 * paused, otherwise converts it, stamps it from clock_ and passes it to onSampleBuffer. The
 * control methods share paused_ with that thread, which is why it is atomic and why the order in
 * pause and resume matters. onSampleBuffer has to be set before start, since it is read without a
 * lock.
 */
#include "Recording/Engine/MicrophoneRecorder.h"

#include "Recording/Engine/AudioInputDevices.h"

#include <algorithm>

namespace {

const char* describe(MicrophoneRecorder::RecorderError::Kind kind)
{
    switch (kind) {
    case MicrophoneRecorder::RecorderError::Kind::audioUnitUnavailable:
        return "The selected microphone is unavailable";
    case MicrophoneRecorder::RecorderError::Kind::inputFormatUnavailable:
        return "The microphone input format is unavailable";
    case MicrophoneRecorder::RecorderError::Kind::converterUnavailable:
        return "The microphone audio converter could not be created";
    }
    return "The microphone failed";
}

} // namespace

MicrophoneRecorder::RecorderError::RecorderError(Kind kind)
    : std::runtime_error(describe(kind))
    , kind_(kind)
{
}

MicrophoneRecorder::MicrophoneRecorder(AudioCapture& capture, AudioDevices& devices, std::optional<QString> deviceUID)
    : capture_(capture)
    , devices_(devices)
    , deviceUID_(std::move(deviceUID))
{
}

// Members are destroyed in reverse order, so clock_ and paused_ would go before stream_, whose
// callback uses both. Stopping here releases the stream while they still exist.
MicrophoneRecorder::~MicrophoneRecorder()
{
    stop();
}

void MicrophoneRecorder::start()
{
    // A device that is gone records the default input instead.
    std::optional<QString> source;
    if (deviceUID_ && AudioInputDevices::deviceID(devices_, *deviceUID_)) {
        source = deviceUID_;
    }
    try {
        stream_ = capture_.start(AudioCaptureSource::input(source), { outputSampleRate, 1 },
            [this](const AudioSampleBuffer& buffer, qint64 arrivalNs) { handle(buffer, arrivalNs); });
    } catch (...) {
        // Also drops a stream held from an earlier start, so after a failure isRunning and
        // isPaused both answer false.
        stream_.reset();
        paused_ = false;
        throw;
    }
}

void MicrophoneRecorder::resume()
{
    if (!paused_) {
        return;
    }
    if (stream_) {
        // This may throw; paused_ is then still true and the clock untouched, so a later resume
        // can try again.
        stream_->setPaused(false);
    }
    // Reanchored while paused_ still holds handle back, so the first buffer let through is stamped
    // after the pause and not from the old anchor.
    clock_.reanchor();
    paused_ = false;
}

void MicrophoneRecorder::pause()
{
    if (paused_) {
        return;
    }
    // Set before the stream is told, so buffers that arrive while it is pausing are dropped.
    paused_ = true;
    if (stream_) {
        stream_->setPaused(true);
    }
}

void MicrophoneRecorder::stop()
{
    stream_.reset();
    paused_ = false;
}

void MicrophoneRecorder::handle(const AudioSampleBuffer& buffer, qint64 arrivalNs)
{
    if (paused_ || convertedCapacity(buffer.frameCount(), buffer.sampleRate) == 0) {
        return;
    }
    std::optional<AudioSampleBuffer> converted = convert(buffer);
    if (!converted || !onSampleBuffer) {
        return;
    }
    // Replaces the time convert copied from the input; the clock counts converted frames, not
    // captured ones.
    converted->presentationTimeNs = clock_.stamp(converted->frameCount(), arrivalNs);
    onSampleBuffer(*converted);
}

quint32 MicrophoneRecorder::convertedCapacity(qint64 frameLength, int inputRate)
{
    if (frameLength <= 0 || inputRate <= 0) {
        return 0;
    }
    // Multiplies first, in 64 bits, to lose only the final fraction: 480 frames at 48,000 Hz give
    // 441, and 100 give 91 (91.875). A single frame at that rate gives 0, and handle skips it.
    return quint32(frameLength * outputSampleRate / inputRate);
}

std::optional<AudioSampleBuffer> MicrophoneRecorder::convert(const AudioSampleBuffer& input)
{
    const int frames = input.frameCount();
    const quint32 capacity = convertedCapacity(frames, input.sampleRate);
    if (capacity == 0 || input.channelCount < 1) {
        return std::nullopt;
    }
    const auto* samples = reinterpret_cast<const int16_t*>(input.data.constData());
    const auto mono = [&](qint64 frame) {
        int sum = 0;
        for (int c = 0; c < input.channelCount; ++c) {
            // Samples are interleaved: frame 3 of a stereo buffer is at indices 6 and 7.
            sum += samples[frame * input.channelCount + c];
        }
        return double(sum) / input.channelCount;
    };
    AudioSampleBuffer output;
    output.sampleRate = outputSampleRate;
    output.channelCount = 1;
    output.presentationTimeNs = input.presentationTimeNs;
    output.data.resize(qsizetype(capacity) * 2);
    auto* out = reinterpret_cast<int16_t*>(output.data.data());
    const double step = double(input.sampleRate) / outputSampleRate;
    for (quint32 i = 0; i < capacity; ++i) {
        const double position = i * step;
        // Each buffer is interpolated on its own, and indices past the end repeat the last frame.
        // Two frames at 22,050 Hz become four with a step of 0.5; the fourth sits at 1.5, where
        // left and right are both frame 1.
        const qint64 left = std::min<qint64>(qint64(position), frames - 1);
        const qint64 right = std::min<qint64>(left + 1, frames - 1);
        const double fraction = position - double(left);
        out[i] = int16_t(std::clamp(mono(left) * (1 - fraction) + mono(right) * fraction, -32768.0, 32767.0));
    }
    return output;
}
