/*
 * Hands the timers of AsyncDeadline to one shared queue, which is built once at first use, even
 * when several threads call together.
 */
#include "Platform/AsyncDeadline.h"

#include "Platform/ThreadOneShotTimers.h"

namespace {

// The timers of all calls, on one thread.
ThreadOneShotTimers& timerQueue()
{
    static ThreadOneShotTimers queue;
    return queue;
}

} // namespace

quint64 AsyncDeadline::scheduleTimer(std::chrono::steady_clock::time_point deadline, std::function<void()> handler)
{
    return timerQueue().scheduleAt(deadline, std::move(handler));
}

void AsyncDeadline::cancelTimer(quint64 timer)
{
    timerQueue().cancel(timer);
}
