/*
 * Runs one-shot handlers on a single thread that sleeps until the earliest deadline in a sorted
 * map. Scheduling and stopping change the shared state under one mutex and wake the loop, which
 * then looks at the map afresh. Handlers run one at a time, so a slow one delays those behind it.
 */
#include "Platform/ThreadOneShotTimers.h"

// The loop starts during member initialization, which works because thread_ is declared last,
// after the state it reads.
ThreadOneShotTimers::ThreadOneShotTimers()
    : thread_([this] { loop(); })
{
}

ThreadOneShotTimers::~ThreadOneShotTimers()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        cv_.notify_all();
    }
    thread_.join();
}

OneShotTimers::TimerID ThreadOneShotTimers::schedule(std::chrono::milliseconds delay, std::function<void()> handler)
{
    return scheduleAt(std::chrono::steady_clock::now() + delay, std::move(handler));
}

OneShotTimers::TimerID ThreadOneShotTimers::scheduleAt(
    std::chrono::steady_clock::time_point deadline, std::function<void()> handler)
{
    std::lock_guard lock(mutex_);
    const TimerID id = nextId_++;
    // The id breaks ties: timers with equal deadlines run in the order they were scheduled.
    timers_.emplace(std::make_pair(deadline, id), std::move(handler));
    cv_.notify_all();
    return id;
}

void ThreadOneShotTimers::cancel(TimerID timer)
{
    std::lock_guard lock(mutex_);
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->first.second == timer) {
            timers_.erase(it);
            return;
        }
    }
}

void ThreadOneShotTimers::loop()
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
        // Taken out of the map before unlocking: a cancel from here on finds nothing and the
        // handler still runs. With the mutex free, the handler may itself schedule or cancel.
        auto handler = std::move(first->second);
        timers_.erase(first);
        lock.unlock();
        handler();
        lock.lock();
    }
}
