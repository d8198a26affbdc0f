/*
 * A mutex-guarded counter starting at 0; increment returns its own new value, so concurrent
 * callers never share one.
 */
#pragma once

#include <mutex>

// Counts display-configuration changes; only grows.
class ScreenSnapshotCacheEpoch {
public:
    int value() const
    {
        std::lock_guard guard(lock_);
        return value_;
    }
    int increment()
    {
        std::lock_guard guard(lock_);
        return ++value_;
    }

private:
    mutable std::mutex lock_;
    int value_ = 0;
};
