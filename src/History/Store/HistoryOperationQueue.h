#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A bounded pool of worker threads that runs operations by priority (then in
// the order they were added). A queued operation can be cancelled, so it never
// runs, or raised in priority while it waits.
class HistoryOperationQueue {
public:
    class Operation {
    public:
        // Withdraws the operation when it has not started; harmless otherwise.
        void cancel();
        bool isCancelled() const;
        void setPriority(int priority);

    private:
        friend class HistoryOperationQueue;
        std::function<void()> work_;
        HistoryOperationQueue* queue_ = nullptr;
        int priority_ = 0;
        quint64 sequence_ = 0;
        bool cancelled_ = false; // guarded by the queue's mutex
    };

    HistoryOperationQueue(QString name, int maximumConcurrent);
    ~HistoryOperationQueue();
    HistoryOperationQueue(const HistoryOperationQueue&) = delete;
    HistoryOperationQueue& operator=(const HistoryOperationQueue&) = delete;

    const QString& name() const { return name_; }

    std::shared_ptr<Operation> add(std::function<void()> work, int priority = 0);
    // Waits until nothing is queued or running (tests and benchmarks).
    void waitUntilIdle();

private:
    void run();
    std::shared_ptr<Operation> takeNextLocked();

    QString name_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::vector<std::shared_ptr<Operation>> pending_;
    std::vector<std::thread> workers_;
    quint64 nextSequence_ = 0;
    int running_ = 0;
    bool stopping_ = false;
};
