/*
 * Keeps timers in a map ordered by deadline and then by id. Ids rise with each schedule call, so
 * timers with equal deadlines run in the order they were scheduled.
 */
#include "Platform/Fakes/ManualOneShotTimers.h"

OneShotTimers::TimerID ManualOneShotTimers::schedule(std::chrono::milliseconds delay, std::function<void()> handler)
{
    std::lock_guard lock(mutex_);
    const TimerID id = nextId_++;
    timers_.emplace(std::make_pair(now_ + delay, id), std::move(handler));
    return id;
}

void ManualOneShotTimers::cancel(TimerID timer)
{
    std::lock_guard lock(mutex_);
    std::erase_if(timers_, [timer](const auto& entry) { return entry.first.second == timer; });
}

void ManualOneShotTimers::advance(std::chrono::milliseconds step)
{
    std::unique_lock lock(mutex_);
    const std::chrono::milliseconds target = now_ + step;
    while (!timers_.empty() && timers_.begin()->first.first <= target) {
        auto first = timers_.begin();
        // The clock stands at the deadline while the handler runs. Advancing from 0 by 100, a
        // handler due at 30 that schedules 50 more gets deadline 80 and still runs in this call.
        now_ = first->first.first;
        auto handler = std::move(first->second);
        timers_.erase(first);
        // Handlers may schedule and cancel.
        lock.unlock();
        handler();
        lock.lock();
    }
    now_ = target;
}

std::chrono::milliseconds ManualOneShotTimers::now() const
{
    std::lock_guard lock(mutex_);
    return now_;
}

int ManualOneShotTimers::pendingCount() const
{
    std::lock_guard lock(mutex_);
    return int(timers_.size());
}
