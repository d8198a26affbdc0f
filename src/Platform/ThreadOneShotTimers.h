#pragma once

#include "Platform/OneShotTimers.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

// Timers on one thread, ordered by deadline. Destroying them drops the
// timers still waiting and waits for a handler that is running.
class ThreadOneShotTimers final : public OneShotTimers {
public:
    ThreadOneShotTimers();
    ~ThreadOneShotTimers() override;
    ThreadOneShotTimers(const ThreadOneShotTimers&) = delete;
    ThreadOneShotTimers& operator=(const ThreadOneShotTimers&) = delete;

    TimerID schedule(std::chrono::milliseconds delay, std::function<void()> handler) override;
    TimerID scheduleAt(std::chrono::steady_clock::time_point deadline, std::function<void()> handler);
    void cancel(TimerID timer) override;

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable cv_;
    std::map<std::pair<std::chrono::steady_clock::time_point, TimerID>, std::function<void()>> timers_;
    TimerID nextId_ = 1;
    bool stopping_ = false;
    std::thread thread_;
};
