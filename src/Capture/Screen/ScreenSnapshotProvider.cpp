/*
 * Captures several displays in the background and reports each result as an event, followed by an
 * end event. Each capture fixes the epoch when it is called, gets a listing for it from the shared
 * cache, checks the windows to exclude, then grabs the first display alone and the others in
 * parallel. One coordinating task takes the results from a queue and passes them on, so the
 * handler sees one event at a time. Warm-ups use the same cache and grab path and record the epoch
 * they finished.
 */
#include "Capture/Screen/ScreenSnapshotProvider.h"

#include "Capture/Screen/ScreenSnapshotProviderError.h"
#include "Platform/BackgroundTask.h"
#include "Platform/CancellationError.h"

#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

// Hands events to the handler one at a time, until cancelled.
class ScreenSnapshotEventDelivery {
public:
    explicit ScreenSnapshotEventDelivery(ScreenSnapshotProviding::EventHandler handler)
        : eventHandler_(std::move(handler))
    {
    }
    void deliver(const ScreenSnapshotEvent& event)
    {
        // The lock is held while the handler runs, so cancelling from another thread waits for the
        // event in progress, and no event follows once cancel has returned.
        std::lock_guard guard(lock_);
        if (!isCancelled_ && eventHandler_) {
            eventHandler_(event);
        }
    }
    void cancel()
    {
        std::lock_guard guard(lock_);
        isCancelled_ = true;
        eventHandler_ = nullptr;
    }

private:
    std::recursive_mutex lock_;
    ScreenSnapshotProviding::EventHandler eventHandler_;
    bool isCancelled_ = false;
};

// Events of the per-display children, in the order they finish.
struct EventQueue {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<ScreenSnapshotEvent> events;
};

} // namespace

ScreenSnapshotProvider::ScreenSnapshotProvider(std::shared_ptr<ScreenCaptureBackend> backend)
    : backend_(std::move(backend))
    , contentCache_(std::make_shared<ScreenSnapshotContentCache>(backend_))
    , cacheEpoch_(std::make_shared<ScreenSnapshotCacheEpoch>())
{
}

ScreenSnapshotProvider::~ScreenSnapshotProvider() = default;

void ScreenSnapshotProvider::prewarm()
{
    startWarmup(cacheEpoch_->value(), {});
}

void ScreenSnapshotProvider::invalidateAndPrewarm(const std::set<quint32>& displayIDs)
{
    // The epoch grows before the warm-up starts, so listings from before the display change are
    // refused from here on.
    startWarmup(cacheEpoch_->increment(), displayIDs);
}

bool ScreenSnapshotProvider::isWarm() const
{
    // True once a warm-up for the current epoch has ended, even if its listing or grabs failed.
    return warmEpoch_->load() == cacheEpoch_->value();
}

void ScreenSnapshotProvider::startWarmup(int epoch, const std::set<quint32>& displayIDs)
{
    // The task works on copies of the shared pointers and not on this object, which may be
    // destroyed while it runs.
    auto cache = contentCache_;
    auto backend = backend_;
    auto warmEpoch = warmEpoch_;
    BackgroundTask<bool>::start([cache, backend, warmEpoch, epoch, displayIDs](const CancellationToken& token) {
        try {
            // Must come first: the cache refuses a request for an epoch it has not been moved to.
            cache->synchronize(epoch);
            const ShareableContent content = cache->displayContent(displayIDs, {}, epoch, token);
            // All held at once, so that each display readies its own.
            std::vector<ScreenSnapshotEvent> grabs;
            for (const auto& display : content.displays) {
                if (token.isCancelled()) {
                    break;
                }
                grabs.push_back(capture(*backend, { display.displayID, display.bounds, display.scale }, content, {}));
            }
        } catch (...) {
        }
        // Raises the finished epoch but never lowers it: if 5 is recorded, a late warm-up for 4
        // leaves it. A failed exchange reloads the current value, so the loop ends when the
        // exchange succeeds or a newer epoch is found.
        int finished = warmEpoch->load();
        while (finished < epoch && !warmEpoch->compare_exchange_weak(finished, epoch)) { }
        return true;
    });
}

ScreenSnapshotProviding::CancelFunction ScreenSnapshotProvider::capture(
    const std::vector<ScreenSnapshotTarget>& targets, const std::set<quint32>& excludingWindowIDs,
    EventHandler eventHandler)
{
    auto delivery = std::make_shared<ScreenSnapshotEventDelivery>(std::move(eventHandler));
    std::set<quint32> requiredDisplays;
    for (const auto& target : targets) {
        requiredDisplays.insert(target.displayID);
    }
    // Read on the caller's thread. If the displays change before the listing is ready, the request
    // is cancelled by the cache and every target gets a failure event.
    const int epoch = cacheEpoch_->value();
    auto cache = contentCache_;
    auto backend = backend_;

    auto task = BackgroundTask<bool>::start([=](const CancellationToken& token) {
        if (token.isCancelled()) {
            return false;
        }
        // Gives every target its own failure and then the end event, so a handler that counts
        // displays gets the same sequence as from a normal run. Cancellation cuts it short.
        auto failAll = [&](std::exception_ptr error) {
            for (const auto& target : targets) {
                if (token.isCancelled()) {
                    return;
                }
                delivery->deliver(ScreenSnapshotEvent::makeFailure(target.displayID, error));
            }
            if (!token.isCancelled()) {
                delivery->deliver(ScreenSnapshotEvent::makeFinished());
            }
        };

        ShareableContent content;
        try {
            cache->synchronize(epoch);
            content = cache->displayContent(requiredDisplays, excludingWindowIDs, epoch, token);
        } catch (...) {
            if (!token.isCancelled()) {
                failAll(std::current_exception());
            }
            return false;
        }
        if (token.isCancelled()) {
            return false;
        }
        std::vector<quint32> excluded;
        std::set<quint32> found;
        for (const auto& window : content.windows) {
            if (excludingWindowIDs.count(window.windowID)) {
                excluded.push_back(window.windowID);
                found.insert(window.windowID);
            }
        }
        // One missing window fails the whole capture, as it could otherwise show up in an image.
        // With 4 and 9 to exclude and only 4 listed, the sets differ and nothing is grabbed.
        if (found != excludingWindowIDs) {
            failAll(std::make_exception_ptr(ScreenSnapshotProviderError::excludedWindowsNotFound()));
            return false;
        }

        // Shared with the children, because a grab still running after a cancellation puts its
        // event here when the coordinating task has already returned.
        auto queue = std::make_shared<EventQueue>();
        auto startChild = [&](const ScreenSnapshotTarget& target) {
            return BackgroundTask<bool>::start([=](const CancellationToken&) {
                // This capture returns errors as events instead of throwing, so each child adds
                // one event. The loop below relies on that when it waits once per target.
                ScreenSnapshotEvent event = capture(*backend, target, content, excluded);
                std::lock_guard guard(queue->mutex);
                queue->events.push_back(std::move(event));
                queue->cv.notify_all();
                return true;
            });
        };
        // The first target (the display under the pointer) is grabbed alone:
        // a display server makes one grab at a time, and the first frame
        // waits only for this one. The others follow side by side.
        std::vector<BackgroundTask<bool>> children;
        if (!targets.empty()) {
            children.push_back(startChild(targets.front()));
        }
        // Taking the mutex before notifying closes the gap between the waiter's check of its
        // condition and its sleep; a cancellation falling in that gap would otherwise go
        // unnoticed.
        CancellationHandlerScope wake(token, [queue] {
            std::lock_guard guard(queue->mutex);
            queue->cv.notify_all();
        });
        for (size_t taken = 0; taken < targets.size(); ++taken) {
            std::unique_lock lock(queue->mutex);
            queue->cv.wait(lock, [&] { return !queue->events.empty() || token.isCancelled(); });
            if (token.isCancelled()) {
                lock.unlock();
                // The children are told to stop but not waited for, and results still in the queue
                // are not delivered.
                for (auto& child : children) {
                    child.cancel();
                }
                return false;
            }
            ScreenSnapshotEvent event = std::move(queue->events.front());
            queue->events.pop_front();
            lock.unlock();
            // The first event, image or failure, releases the rest. With three targets, the second
            // and third start here, before the handler is called, so a slow handler does not hold
            // them back. Their events then come in the order they finish, not in target order.
            if (taken == 0) {
                for (size_t i = 1; i < targets.size(); ++i) {
                    children.push_back(startChild(targets[i]));
                }
            }
            delivery->deliver(event);
        }
        if (!token.isCancelled()) {
            delivery->deliver(ScreenSnapshotEvent::makeFinished());
        }
        return true;
    });

    return [delivery, task] {
        // Delivery is shut first, so that the handler gets nothing while the task is still winding
        // down.
        delivery->cancel();
        task.cancel();
    };
}

DisplayCaptureRequest ScreenSnapshotProvider::makeStreamConfiguration(const ScreenSnapshotTarget& target)
{
    DisplayCaptureRequest request;
    request.displayID = target.displayID;
    request.outputPixelSize = QSize(std::max(1, int(std::ceil(target.bounds.width() * target.scale))),
        std::max(1, int(std::ceil(target.bounds.height() * target.scale))));
    return request;
}

ScreenSnapshotEvent ScreenSnapshotProvider::capture(ScreenCaptureBackend& backend, const ScreenSnapshotTarget& target,
    const ShareableContent& content, const std::vector<quint32>& excludedWindows)
{
    // The negated comparisons also catch NaN, which would make the conversion to an integer size
    // undefined.
    if (!(target.bounds.width() > 0) || !(target.bounds.height() > 0) || !(target.scale > 0)) {
        return ScreenSnapshotEvent::makeFailure(
            target.displayID, std::make_exception_ptr(ScreenSnapshotProviderError::invalidTarget(target.displayID)));
    }
    // The cache may hand out a listing that still lacks a required display. That ends here as a
    // failure of this target alone, and the others go on.
    if (!content.display(target.displayID)) {
        return ScreenSnapshotEvent::makeFailure(
            target.displayID, std::make_exception_ptr(ScreenSnapshotProviderError::displayNotFound(target.displayID)));
    }
    DisplayCaptureRequest request = makeStreamConfiguration(target);
    request.excludedWindowIDs = excludedWindows;
    try {
        // Backend errors are caught and carried in the event, since an exception leaving a child
        // would leave the coordinating task waiting for an event that never comes.
        return ScreenSnapshotEvent::makeImage(target.displayID, backend.captureDisplay(request));
    } catch (...) {
        return ScreenSnapshotEvent::makeFailure(target.displayID, std::current_exception());
    }
}
