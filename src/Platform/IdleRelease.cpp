/*
 * Counts uses under one mutex and sets a timer when the last one ends. A new use cancels that
 * timer and raises the generation, so a timer already firing is recognised as stale. The owner and
 * its uses share the state, while the timer refers to it weakly.
 */
#include "Platform/IdleRelease.h"

#include <mutex>
#include <optional>

struct IdleRelease::Use::State : std::enable_shared_from_this<State> {
    State(std::chrono::milliseconds idleTime, OneShotTimers& timers, std::function<void()> release)
        : idleTime(idleTime)
        , timers(timers)
        , release(std::move(release))
    {
    }

    // Held while the release runs, so that a use that begins then waits.
    std::mutex mutex;
    const std::chrono::milliseconds idleTime;
    OneShotTimers& timers;
    std::function<void()> release;
    int uses = 0;
    // Counts uses, so that a timer set before the last one does nothing.
    quint64 generation = 0;
    std::optional<OneShotTimers::TimerID> timer;

    void begin()
    {
        std::lock_guard lock(mutex);
        ++uses;
        ++generation;
        if (timer) {
            timers.cancel(*timer);
            timer.reset();
        }
    }

    void end()
    {
        std::lock_guard lock(mutex);
        // After stop() the release is empty, so a use that outlives its owner sets no timer.
        if (--uses > 0 || !release) {
            return;
        }
        timer = timers.schedule(idleTime, [weak = weak_from_this(), generation = generation] {
            if (const auto state = weak.lock()) {
                state->fire(generation);
            }
        });
    }

    void fire(quint64 firedGeneration)
    {
        std::lock_guard lock(mutex);
        // A timer set at generation 4 may fire after a short use raised it to 5; it does nothing,
        // and the newer timer decides.
        if (uses > 0 || firedGeneration != generation || !release) {
            return;
        }
        timer.reset();
        // Runs under the mutex, which is not recursive: the release must not begin or end a use of
        // this object.
        release();
    }

    void stop()
    {
        std::lock_guard lock(mutex);
        release = nullptr;
        if (timer) {
            timers.cancel(*timer);
            timer.reset();
        }
    }
};

IdleRelease::Use::Use(std::shared_ptr<State> state)
    : state_(std::move(state))
{
    state_->begin();
}

IdleRelease::Use::Use(Use&& other) noexcept
    : state_(std::move(other.state_))
{
}

IdleRelease::Use::~Use()
{
    // A moved-from use has no state, so each use is ended once.
    if (state_) {
        state_->end();
    }
}

IdleRelease::IdleRelease(std::chrono::milliseconds idleTime, OneShotTimers& timers, std::function<void()> release)
    : state_(std::make_shared<Use::State>(idleTime, timers, std::move(release)))
{
}

IdleRelease::~IdleRelease()
{
    state_->stop();
}

IdleRelease::Use IdleRelease::begin()
{
    return Use(state_);
}
