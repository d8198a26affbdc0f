#pragma once

// Monotonic time in seconds and a way to wait on it, so that the waits of a
// scrolling capture can run on a fake clock in tests.
class ScrollClock {
public:
    virtual ~ScrollClock() = default;
    virtual double now() const = 0;
    virtual void sleep(double seconds) = 0;

    // The steady clock of the process.
    static ScrollClock& system();
};
