#pragma once

#include <functional>
#include <memory>

// Time and delayed work of the panel on the main thread. Tests hand in a
// clock they advance themselves, so that delays are exact and nothing sleeps.
class HistoryPanelClock {
public:
    // A scheduled piece of work; destroying it cancels it, also from inside
    // the work itself.
    class Timer {
    public:
        virtual ~Timer() = default;
    };

    virtual ~HistoryPanelClock() = default;
    // Seconds on a monotonic scale.
    virtual double now() const = 0;
    // Runs the work once, delayS from now, on the main thread.
    [[nodiscard]] virtual std::unique_ptr<Timer> after(double delayS, std::function<void()> work) = 0;
    // Runs the work now (on the next pass of the event loop) and then every intervalS.
    [[nodiscard]] virtual std::unique_ptr<Timer> every(double intervalS, std::function<void()> work) = 0;

    // The real clock (QTimer on the main thread).
    static HistoryPanelClock& system();
};
