#pragma once

#include "Settings/SettingsServices.h"

#include <condition_variable>
#include <mutex>

namespace TestSupport {

// The permission probe of the settings tests: answers what the test had set
// when the call began, counts its calls, notes whether any ran on the main thread, and while held
// blocks each call until released (at most ten seconds, so that a probe run
// on the main thread fails its test instead of hanging it).
class FakePermissionProbe {
public:
    PermissionState probe();

    void set(const PermissionState& state);
    void hold();
    // Both at once: no call in between answers the new state unheld.
    void holdAnswering(const PermissionState& state);
    void release();

    int calls() const;
    // Calls that are blocked now.
    int blocked() const;
    bool ranOnMainThread() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    PermissionState state_ { true, true, {} };
    bool held_ = false;
    int calls_ = 0;
    int blocked_ = 0;
    bool ranOnMainThread_ = false;
};

} // namespace TestSupport
