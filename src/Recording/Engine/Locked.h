#pragma once

#include <QtGlobal>

#include <mutex>

// One value behind its own lock, for values the recording queue reads while
// the main thread writes them. Each access takes the lock for itself alone.
template <class T> class Locked {
public:
    explicit Locked(T value = T())
        : value_(value)
    {
    }
    T value() const
    {
        std::lock_guard lock(mutex_);
        return value_;
    }
    void setValue(T value)
    {
        std::lock_guard lock(mutex_);
        value_ = value;
    }
    // Adds to the value and answers the new one.
    T add(T amount)
    {
        std::lock_guard lock(mutex_);
        value_ += amount;
        return value_;
    }

private:
    mutable std::mutex mutex_;
    T value_;
};

using LockedFlag = Locked<bool>;
using LockedInteger = Locked<qint64>;
// Seconds.
using LockedTimeInterval = Locked<double>;
