#pragma once

#include <functional>
#include <mutex>
#include <vector>

// The cancellable handle of one history preview load. Cancelling suppresses
// the completion and withdraws queued work.
class HistoryImagePreviewRequest {
public:
    HistoryImagePreviewRequest() = default;
    HistoryImagePreviewRequest(const HistoryImagePreviewRequest&) = delete;
    HistoryImagePreviewRequest& operator=(const HistoryImagePreviewRequest&) = delete;

    // Safe on any thread, any number of times; runs the handlers once, in order.
    void cancel();
    bool isCancelled() const;
    // Runs at once when already cancelled.
    void addCancellationHandler(std::function<void()> handler);

private:
    mutable std::mutex lock_;
    bool cancelled_ = false;
    std::vector<std::function<void()>> cancellationHandlers_;
};
