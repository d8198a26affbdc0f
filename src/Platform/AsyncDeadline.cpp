#include "Platform/AsyncDeadline.h"

#include <map>
#include <thread>

namespace {

// The timers of all calls on one thread, ordered by deadline.
class DeadlineTimerQueue {
public:
    DeadlineTimerQueue()
        : thread_([this] { loop(); })
    {
    }
    ~DeadlineTimerQueue()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            cv_.notify_all();
        }
        thread_.join();
    }

    quint64 schedule(std::chrono::steady_clock::time_point deadline, std::function<void()> handler)
    {
        std::lock_guard lock(mutex_);
        const quint64 id = nextId_++;
        timers_.emplace(std::make_pair(deadline, id), std::move(handler));
        cv_.notify_all();
        return id;
    }

    void cancel(quint64 id)
    {
        std::lock_guard lock(mutex_);
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->first.second == id) {
                timers_.erase(it);
                return;
            }
        }
    }

private:
    void loop()
    {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (timers_.empty()) {
                cv_.wait(lock);
                continue;
            }
            auto first = timers_.begin();
            // A copy: the wait compares against the deadline after the lock was
            // released, by when a cancel may have erased the timer.
            const auto deadline = first->first.first;
            if (deadline > std::chrono::steady_clock::now()) {
                cv_.wait_until(lock, deadline);
                continue;
            }
            auto handler = std::move(first->second);
            timers_.erase(first);
            lock.unlock();
            handler();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::map<std::pair<std::chrono::steady_clock::time_point, quint64>, std::function<void()>> timers_;
    quint64 nextId_ = 1;
    bool stopping_ = false;
    std::thread thread_;
};

DeadlineTimerQueue& timerQueue()
{
    static DeadlineTimerQueue queue;
    return queue;
}

} // namespace

quint64 AsyncDeadline::scheduleTimer(std::chrono::steady_clock::time_point deadline, std::function<void()> handler)
{
    return timerQueue().schedule(deadline, std::move(handler));
}

void AsyncDeadline::cancelTimer(quint64 timer)
{
    timerQueue().cancel(timer);
}
