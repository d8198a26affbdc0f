/*
 * Turns each capture call into a job for one worker thread and blocks the caller until the job
 * reports back or the limit passes. The overrides go through call(), which queues the work on the
 * Worker and waits on an Outcome of its own, through which the result or the exception returns.
 * The first timeout marks the worker hung for good: later calls throw without queueing, and the
 * destructor detaches the thread instead of joining it.
 */
#include "Platform/TimeLimitedCaptureBackend.h"

#include "Platform/ScreenCaptureError.h"
#include "Platform/ScreenCaptureTimeout.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

// Shared by the backend and its thread, so that a thread left blocked in a
// server call never outlives what it uses.
struct TimeLimitedCaptureBackend::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
    bool hung = false;
    Factory factory;
    std::shared_ptr<ScreenCaptureBackend> backend;
    std::thread thread;

    // Runs jobs in the order queued, with the mutex released so that callers can queue or time out
    // meanwhile. Stopping takes effect only once the queue is empty.
    void run()
    {
        while (true) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !jobs.empty(); });
                if (jobs.empty()) {
                    return;
                }
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
    }

    // Called from jobs only, so the backend is created and used on the worker thread and needs no
    // lock. When the factory throws or returns null, the caller gets the exception and the next
    // job tries the factory again.
    ScreenCaptureBackend& target()
    {
        if (!backend) {
            backend = factory();
            if (!backend) {
                throw ScreenCaptureError(QStringLiteral("No screen capture backend"));
            }
        }
        return *backend;
    }
};

namespace {

// One call's outcome, shared with the thread that may finish it too late.
template <class T> struct Outcome {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    // When T is itself an optional, an empty answer still fills this outer one, so call() can
    // dereference it whenever there is no error.
    std::optional<T> value;
    std::exception_ptr error;
};

} // namespace

TimeLimitedCaptureBackend::TimeLimitedCaptureBackend(
    Factory factory, std::chrono::milliseconds limit, QString timeoutMessage)
    : worker_(std::make_shared<Worker>())
    , limit_(limit)
    , timeoutMessage_(std::move(timeoutMessage))
{
    worker_->factory = std::move(factory);
    // The thread holds its own reference to the Worker, which keeps it alive after a detach. The
    // factory is set before the thread starts and so needs no lock.
    worker_->thread = std::thread([worker = worker_] { worker->run(); });
}

TimeLimitedCaptureBackend::~TimeLimitedCaptureBackend()
{
    bool hung = false;
    {
        std::lock_guard lock(worker_->mutex);
        worker_->stopping = true;
        hung = worker_->hung;
    }
    worker_->wake.notify_all();
    if (hung) {
        // A join would block for as long as the stuck call does. Should that call return, the loop
        // sees stopping and ends once its queue is empty.
        worker_->thread.detach();
    } else {
        worker_->thread.join();
    }
}

// The limit covers the wait in the queue as well as the work: with a limit of 500 ms, a job that
// starts after 300 ms behind another caller's has 200 ms left.
template <class T> T TimeLimitedCaptureBackend::call(std::function<T(ScreenCaptureBackend&)> work) const
{
    auto outcome = std::make_shared<Outcome<T>>();
    {
        std::lock_guard lock(worker_->mutex);
        if (worker_->hung) {
            throw ScreenCaptureTimeout(timeoutMessage_);
        }
        // A plain pointer, since a shared one would make the Worker own itself through its queue;
        // the running thread's reference keeps it valid. The outcome is shared because the caller
        // may have given up before the job writes to it.
        worker_->jobs.push_back([worker = worker_.get(), outcome, work = std::move(work)] {
            std::optional<T> value;
            std::exception_ptr error;
            try {
                value = work(worker->target());
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard outcomeLock(outcome->mutex);
            outcome->value = std::move(value);
            outcome->error = error;
            outcome->finished = true;
            outcome->done.notify_all();
        });
    }
    worker_->wake.notify_all();
    std::unique_lock lock(outcome->mutex);
    if (!outcome->done.wait_for(lock, limit_, [&] { return outcome->finished; })) {
        // Taken while the outcome's mutex is still held. That cannot deadlock, as the worker
        // thread never holds one of the two while taking the other.
        std::lock_guard workerLock(worker_->mutex);
        worker_->hung = true;
        throw ScreenCaptureTimeout(timeoutMessage_);
    }
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    return std::move(*outcome->value);
}

ShareableContent TimeLimitedCaptureBackend::shareableContent(const ContentListingOptions& options)
{
    // Captured by value: after a timeout the job can still be using the options when the caller's
    // reference is gone.
    return call<ShareableContent>([options](ScreenCaptureBackend& b) { return b.shareableContent(options); });
}

QImage TimeLimitedCaptureBackend::captureDisplay(const DisplayCaptureRequest& request)
{
    return call<QImage>([request](ScreenCaptureBackend& b) { return b.captureDisplay(request); });
}

WindowCaptureResult TimeLimitedCaptureBackend::captureWindow(quint32 windowID)
{
    return call<WindowCaptureResult>([windowID](ScreenCaptureBackend& b) { return b.captureWindow(windowID); });
}

WindowListResult TimeLimitedCaptureBackend::onScreenWindowList()
{
    return call<WindowListResult>([](ScreenCaptureBackend& b) { return b.onScreenWindowList(); });
}

std::optional<FocusOwner> TimeLimitedCaptureBackend::focusOwner()
{
    return call<std::optional<FocusOwner>>([](ScreenCaptureBackend& b) { return b.focusOwner(); });
}

std::optional<QPointF> TimeLimitedCaptureBackend::pointerLocation()
{
    return call<std::optional<QPointF>>([](ScreenCaptureBackend& b) { return b.pointerLocation(); });
}

qint64 TimeLimitedCaptureBackend::currentProcessIdentifier() const
{
    return call<qint64>([](ScreenCaptureBackend& b) { return b.currentProcessIdentifier(); });
}
