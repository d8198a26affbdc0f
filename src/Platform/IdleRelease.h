#pragma once

#include "Platform/OneShotTimers.h"

#include <chrono>
#include <functional>
#include <memory>

// Lets go of something costly to keep (loaded models) once nobody has used
// it for the idle time. A use holds the release off; a use that begins while
// the release runs waits for it, so it finds the things either kept whole or
// gone. Uses may come from any thread.
class IdleRelease {
public:
    // Marks one use, from begin() until it is destroyed.
    class Use {
    public:
        Use(Use&& other) noexcept;
        Use& operator=(Use&&) = delete;
        ~Use();

    private:
        friend class IdleRelease;
        struct State;
        explicit Use(std::shared_ptr<State> state);
        std::shared_ptr<State> state_;
    };

    // The release runs on a thread of the timers with no use under way; the
    // timers outlive this object.
    IdleRelease(std::chrono::milliseconds idleTime, OneShotTimers& timers, std::function<void()> release);
    // No release runs once this returns.
    ~IdleRelease();
    IdleRelease(const IdleRelease&) = delete;
    IdleRelease& operator=(const IdleRelease&) = delete;

    [[nodiscard]] Use begin();

private:
    std::shared_ptr<Use::State> state_;
};
