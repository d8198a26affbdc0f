#pragma once

#include "Platform/AudioCapture.h"

#include <mutex>
#include <vector>

// Audio capture for tests: the test delivers buffers to the running streams,
// and chooses which sources fail to start.
class FakeAudioCapture final : public AudioCapture {
public:
    struct StartRequest {
        AudioCaptureSource source;
        AudioCaptureFormat format;
    };

    FakeAudioCapture();
    ~FakeAudioCapture() override;

    // Starts of this kind fail with the message while it is set.
    void setFailure(AudioCaptureSource::Kind kind, std::optional<QString> message);

    std::vector<StartRequest> startRequests() const;
    // Streams of the kind that are running now (not destroyed).
    int runningCount(AudioCaptureSource::Kind kind) const;
    bool isPaused(AudioCaptureSource::Kind kind) const;
    // Hands the buffer to every running, unpaused stream of the kind, on the
    // calling thread; false when there is none.
    bool deliver(AudioCaptureSource::Kind kind, const AudioSampleBuffer& buffer, qint64 arrivalNs);

    std::unique_ptr<AudioCaptureStream> start(
        const AudioCaptureSource& source, const AudioCaptureFormat& format, BufferHandler onBuffer) override;

private:
    class Stream;
    struct State;
    std::shared_ptr<State> state_;
};
