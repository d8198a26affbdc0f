#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class SerialQueue;

// The store's serial queue, tied to the store's life: work handed in runs
// only while the store is alive, so that a store being destroyed never sees
// work that was queued for it.
class HistoryStoreQueue {
public:
    explicit HistoryStoreQueue(const QString& label);
    // Stops and drains the queue.
    ~HistoryStoreQueue();
    HistoryStoreQueue(const HistoryStoreQueue&) = delete;
    HistoryStoreQueue& operator=(const HistoryStoreQueue&) = delete;

    // Queued work that is skipped once the store has stopped.
    void async(std::function<void()> work);
    // Work for another thread: runs there while holding the store alive, so
    // the store cannot go away under it; skipped once the store has stopped.
    std::function<void()> whileAlive(std::function<void()> work) const;
    // From now on no work runs; waits for work that holds the store alive.
    void stop();

    void waitUntilIdle();
    // In test and sanitizer builds, stops the process when the method runs off the queue.
    void check(const char* method) const;

private:
    struct Life {
        std::mutex mutex;
        std::atomic<bool> alive { true };
    };
    std::shared_ptr<Life> life_;
    std::unique_ptr<SerialQueue> queue_;
};
