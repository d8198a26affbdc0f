/*
 * Hands out audio streams that produce nothing by themselves; deliver() calls their handlers on
 * the test's own thread. The fake and its streams share one State, and a stream is on its list
 * from construction to destruction, so the list itself tells what is running. start() logs the
 * request, then either throws the failure set for that kind or makes a stream.
 */
#include "Platform/Fakes/FakeAudioCapture.h"

#include "Platform/MediaError.h"

#include <map>

struct FakeAudioCapture::State {
    mutable std::recursive_mutex mutex;
    std::map<AudioCaptureSource::Kind, QString> failures;
    std::vector<StartRequest> requests;
    std::vector<Stream*> streams;
};

class FakeAudioCapture::Stream final : public AudioCaptureStream {
public:
    Stream(std::shared_ptr<State> state, AudioCaptureSource::Kind kind, BufferHandler onBuffer)
        : state_(std::move(state))
        , kind_(kind)
        , onBuffer_(std::move(onBuffer))
    {
        std::lock_guard lock(state_->mutex);
        state_->streams.push_back(this);
    }
    ~Stream() override
    {
        std::lock_guard lock(state_->mutex);
        std::erase(state_->streams, this);
    }
    void setPaused(bool paused) override
    {
        std::lock_guard lock(state_->mutex);
        paused_ = paused;
    }

    // Shared ownership, so a stream that outlives the fake can still lock and leave the list.
    std::shared_ptr<State> state_;
    AudioCaptureSource::Kind kind_;
    BufferHandler onBuffer_;
    bool paused_ = false;
};

FakeAudioCapture::FakeAudioCapture()
    : state_(std::make_shared<State>())
{
}

FakeAudioCapture::~FakeAudioCapture() = default;

void FakeAudioCapture::setFailure(AudioCaptureSource::Kind kind, std::optional<QString> message)
{
    std::lock_guard lock(state_->mutex);
    // The entry itself marks the failure, so even an empty message makes starts fail.
    if (message) {
        state_->failures[kind] = *message;
    } else {
        state_->failures.erase(kind);
    }
}

std::vector<FakeAudioCapture::StartRequest> FakeAudioCapture::startRequests() const
{
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

int FakeAudioCapture::runningCount(AudioCaptureSource::Kind kind) const
{
    std::lock_guard lock(state_->mutex);
    return int(std::count_if(
        state_->streams.begin(), state_->streams.end(), [kind](const Stream* s) { return s->kind_ == kind; }));
}

bool FakeAudioCapture::isPaused(AudioCaptureSource::Kind kind) const
{
    std::lock_guard lock(state_->mutex);
    // Only the stream started first of this kind is asked; with none running the answer is false.
    for (const Stream* stream : state_->streams) {
        if (stream->kind_ == kind) {
            return stream->paused_;
        }
    }
    return false;
}

bool FakeAudioCapture::deliver(AudioCaptureSource::Kind kind, const AudioSampleBuffer& buffer, qint64 arrivalNs)
{
    // Recursive: a receiver may stop its stream from inside the handler.
    std::lock_guard lock(state_->mutex);
    bool delivered = false;
    // A copy, because a handler that starts or destroys a stream changes the shared list during
    // the loop.
    const std::vector<Stream*> streams = state_->streams;
    for (Stream* stream : streams) {
        if (stream->kind_ == kind && !stream->paused_) {
            stream->onBuffer_(buffer, arrivalNs);
            delivered = true;
        }
    }
    return delivered;
}

std::unique_ptr<AudioCaptureStream> FakeAudioCapture::start(
    const AudioCaptureSource& source, const AudioCaptureFormat& format, BufferHandler onBuffer)
{
    std::lock_guard lock(state_->mutex);
    // Logged before the failure check, so failed starts appear too.
    state_->requests.push_back({ source, format });
    if (auto failure = state_->failures.find(source.kind); failure != state_->failures.end()) {
        throw MediaError(failure->second);
    }
    // The constructor locks the mutex this thread already holds, which needs it to be recursive.
    return std::make_unique<Stream>(state_, source.kind, std::move(onBuffer));
}
