#pragma once

#include "Platform/OneShotTimers.h"

#include <map>
#include <mutex>

// Timers on a clock the test moves on: handlers that fall due run on the
// thread that calls advance, in deadline order.
class ManualOneShotTimers final : public OneShotTimers {
public:
    TimerID schedule(std::chrono::milliseconds delay, std::function<void()> handler) override;
    void cancel(TimerID timer) override;

    // Moves the clock on by the step, running every handler due by then.
    void advance(std::chrono::milliseconds step);
    std::chrono::milliseconds now() const;
    int pendingCount() const;

private:
    mutable std::mutex mutex_;
    std::chrono::milliseconds now_ { 0 };
    std::map<std::pair<std::chrono::milliseconds, TimerID>, std::function<void()>> timers_;
    TimerID nextId_ = 1;
};
