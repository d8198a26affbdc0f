/*
 * Makes grab streams that a test drives through state shared by the factory and its streams. A
 * stream joins the running list only when start() gets past the gate and finds no failure, and
 * leaves it in stop() or its destructor. Frames and stop reports go to the handlers of the streams
 * on that list at the time.
 */
#include "Platform/Fakes/FakeScreenFrameStreamFactory.h"

#include "Platform/ScreenCaptureError.h"

struct FakeScreenFrameStreamFactory::State {
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<ScreenFrameStreamConfiguration> configurations;
    std::vector<Stream*> running;
    std::optional<QString> startFailure;
    bool gateOpen = true;
    int starts = 0;
};

class FakeScreenFrameStreamFactory::Stream final : public ScreenFrameStream {
public:
    explicit Stream(std::shared_ptr<State> state)
        : state_(std::move(state))
    {
    }
    ~Stream() override { stop(); }

    void start(FrameHandler onFrame, StopHandler onStopped) override
    {
        std::unique_lock lock(state_->mutex);
        // Counted before the gate, so startCount() shows starts that are still held or that fail
        // later.
        ++state_->starts;
        state_->changed.notify_all();
        // Waiting gives up the mutex, so the test can open the gate or set a failure, which is
        // read only afterwards.
        state_->changed.wait(lock, [this] { return state_->gateOpen; });
        if (state_->startFailure) {
            throw ScreenCaptureError(*state_->startFailure);
        }
        onFrame_ = std::move(onFrame);
        onStopped_ = std::move(onStopped);
        state_->running.push_back(this);
    }
    void stop() override
    {
        std::lock_guard lock(state_->mutex);
        // Erasing a stream that is not listed does nothing, so stop() may come before start(),
        // twice, or again from the destructor.
        std::erase(state_->running, this);
    }

    std::shared_ptr<State> state_;
    FrameHandler onFrame_;
    StopHandler onStopped_;
};

FakeScreenFrameStreamFactory::FakeScreenFrameStreamFactory()
    : state_(std::make_shared<State>())
{
}

FakeScreenFrameStreamFactory::~FakeScreenFrameStreamFactory()
{
    // Lets go a start held on another thread, which would otherwise wait for good.
    openStartGate();
}

std::unique_ptr<ScreenFrameStream> FakeScreenFrameStreamFactory::makeStream(
    const ScreenFrameStreamConfiguration& configuration)
{
    std::lock_guard lock(state_->mutex);
    state_->configurations.push_back(configuration);
    return std::make_unique<Stream>(state_);
}

void FakeScreenFrameStreamFactory::setStartFailure(std::optional<QString> message)
{
    std::lock_guard lock(state_->mutex);
    state_->startFailure = std::move(message);
}

void FakeScreenFrameStreamFactory::closeStartGate()
{
    std::lock_guard lock(state_->mutex);
    state_->gateOpen = false;
}

void FakeScreenFrameStreamFactory::openStartGate()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->gateOpen = true;
    }
    state_->changed.notify_all();
}

int FakeScreenFrameStreamFactory::startCount() const
{
    std::lock_guard lock(state_->mutex);
    return state_->starts;
}

std::vector<ScreenFrameStreamConfiguration> FakeScreenFrameStreamFactory::configurations() const
{
    std::lock_guard lock(state_->mutex);
    return state_->configurations;
}

int FakeScreenFrameStreamFactory::runningCount() const
{
    std::lock_guard lock(state_->mutex);
    return int(state_->running.size());
}

bool FakeScreenFrameStreamFactory::deliverFrame(const QImage& frame, qint64 timeNs)
{
    // Handlers are copied under the lock and called without it: the mutex is not recursive, and a
    // handler that stops its stream locks it again.
    std::vector<ScreenFrameStream::FrameHandler> handlers;
    {
        std::lock_guard lock(state_->mutex);
        for (Stream* stream : state_->running) {
            handlers.push_back(stream->onFrame_);
        }
    }
    for (const auto& handler : handlers) {
        handler(frame, timeNs);
    }
    return !handlers.empty();
}

void FakeScreenFrameStreamFactory::stopByItself()
{
    // The streams stay on the running list until stop() or destruction.
    std::vector<ScreenFrameStream::StopHandler> handlers;
    {
        std::lock_guard lock(state_->mutex);
        for (Stream* stream : state_->running) {
            handlers.push_back(stream->onStopped_);
        }
    }
    for (const auto& handler : handlers) {
        if (handler) {
            handler();
        }
    }
}
