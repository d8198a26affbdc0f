/*
 * Runs queued work on a fixed set of threads that share one mutex, one pending list and one count
 * of running operations. Adding puts an operation on the list and wakes a worker, which picks the
 * best one under the lock and runs it outside the lock. An operation points back at its queue, so
 * cancelling or reprioritising it takes the queue's mutex. The queue counts as idle when the list
 * is empty and nothing is running.
 */
#include "History/Store/HistoryOperationQueue.h"

#include <algorithm>
#include <pthread.h>

void HistoryOperationQueue::Operation::cancel()
{
    if (!queue_) {
        return;
    }
    std::lock_guard guard(queue_->mutex_);
    // Set even when the work has already started; that work is not interrupted, but can see the
    // flag through isCancelled.
    cancelled_ = true;
    auto& pending = queue_->pending_;
    pending.erase(std::remove_if(pending.begin(), pending.end(), [this](const auto& op) { return op.get() == this; }),
        pending.end());
    // Withdrawing the last queued operation can make the queue idle with no worker finishing, so
    // waiters are woken here.
    if (pending.empty() && queue_->running_ == 0) {
        queue_->idle_.notify_all();
    }
}

bool HistoryOperationQueue::Operation::isCancelled() const
{
    if (!queue_) {
        return cancelled_;
    }
    std::lock_guard guard(queue_->mutex_);
    return cancelled_;
}

void HistoryOperationQueue::Operation::setPriority(int priority)
{
    if (!queue_) {
        priority_ = priority;
        return;
    }
    std::lock_guard guard(queue_->mutex_);
    // Nothing is re-sorted, as takeNextLocked compares the priorities afresh at each take.
    priority_ = priority;
}

HistoryOperationQueue::HistoryOperationQueue(QString name, int maximumConcurrent)
    : name_(std::move(name))
{
    // Linux allows thread names of 15 bytes plus the terminator and refuses longer ones.
    const QByteArray threadName = name_.toUtf8().left(15);
    for (int i = 0; i < std::max(1, maximumConcurrent); ++i) {
        workers_.emplace_back([this, threadName] {
            pthread_setname_np(pthread_self(), threadName.constData());
            run();
        });
    }
}

HistoryOperationQueue::~HistoryOperationQueue()
{
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
        for (auto& op : pending_) {
            op->cancelled_ = true;
        }
        pending_.clear();
    }
    wake_.notify_all();
    for (auto& worker : workers_) {
        worker.join();
    }
}

std::shared_ptr<HistoryOperationQueue::Operation> HistoryOperationQueue::add(std::function<void()> work, int priority)
{
    auto op = std::make_shared<Operation>();
    op->work_ = std::move(work);
    op->queue_ = this;
    op->priority_ = priority;
    {
        std::lock_guard guard(mutex_);
        op->sequence_ = nextSequence_++;
        pending_.push_back(op);
    }
    wake_.notify_one();
    return op;
}

std::shared_ptr<HistoryOperationQueue::Operation> HistoryOperationQueue::takeNextLocked()
{
    const auto best = std::max_element(pending_.begin(), pending_.end(), [](const auto& a, const auto& b) {
        if (a->priority_ != b->priority_) {
            return a->priority_ < b->priority_;
        }
        // On equal priority the later sequence ranks lower: of (priority 0, sequence 1), (5, 2)
        // and (5, 3), the second is taken.
        return a->sequence_ > b->sequence_;
    });
    auto op = *best;
    pending_.erase(best);
    return op;
}

void HistoryOperationQueue::run()
{
    for (;;) {
        std::shared_ptr<Operation> op;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            if (stopping_) {
                return;
            }
            op = takeNextLocked();
            // Counted under the lock that removed the operation, so waitUntilIdle cannot see an
            // empty list before the work is counted.
            ++running_;
        }
        op->work_();
        // Frees what the work captured now, even if a caller keeps the handle.
        op->work_ = nullptr;
        {
            std::lock_guard guard(mutex_);
            --running_;
            if (pending_.empty() && running_ == 0) {
                idle_.notify_all();
            }
        }
    }
}

void HistoryOperationQueue::waitUntilIdle()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return pending_.empty() && running_ == 0; });
}
