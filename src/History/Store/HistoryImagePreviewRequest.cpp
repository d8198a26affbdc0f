/*
 * Holds a cancelled flag that is set once and never cleared, and handlers that run outside the
 * lock.
 */
#include "History/Store/HistoryImagePreviewRequest.h"

void HistoryImagePreviewRequest::cancel()
{
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard guard(lock_);
        if (cancelled_) {
            return;
        }
        cancelled_ = true;
        // Taken out under the lock and called after it: std::mutex is not recursive, so a handler
        // asking isCancelled would otherwise deadlock.
        handlers.swap(cancellationHandlers_);
    }
    for (auto& handler : handlers) {
        handler();
    }
}

bool HistoryImagePreviewRequest::isCancelled() const
{
    std::lock_guard guard(lock_);
    return cancelled_;
}

void HistoryImagePreviewRequest::addCancellationHandler(std::function<void()> handler)
{
    {
        std::lock_guard guard(lock_);
        if (!cancelled_) {
            cancellationHandlers_.push_back(std::move(handler));
            return;
        }
    }
    handler();
}
