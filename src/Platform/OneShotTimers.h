#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>

// One-shot timers for work off the interface thread. Handlers run on a
// thread of the timers' own and must be short.
class OneShotTimers {
public:
    using TimerID = quint64;

    virtual ~OneShotTimers() = default;

    // Runs the handler once the delay has passed, unless cancelled before.
    virtual TimerID schedule(std::chrono::milliseconds delay, std::function<void()> handler) = 0;
    // A handler that has already started runs to its end.
    virtual void cancel(TimerID timer) = 0;
};
