/*
 * Each probe call records itself and then waits on a condition variable while held. Waiting gives
 * up the mutex, so the test can still change the state, read the counters and release.
 */
#include "support/settings/FakePermissionProbe.h"

#include "Platform/MainThread.h"

#include <chrono>

namespace TestSupport {

PermissionState FakePermissionProbe::probe()
{
    std::unique_lock lock(mutex_);
    ++calls_;
    ranOnMainThread_ = ranOnMainThread_ || MainThread::isCurrent();
    // What the desktop was when asked, however long the answer takes.
    const PermissionState answer = state_;
    // An unheld call passes the wait without giving up the mutex, so blocked() never sees it
    // counted.
    ++blocked_;
    // The result is ignored: after the timeout the call answers although still held.
    released_.wait_for(lock, std::chrono::seconds(10), [this] { return !held_; });
    --blocked_;
    return answer;
}

void FakePermissionProbe::set(const PermissionState& state)
{
    std::lock_guard lock(mutex_);
    state_ = state;
}

void FakePermissionProbe::hold()
{
    std::lock_guard lock(mutex_);
    held_ = true;
}

void FakePermissionProbe::holdAnswering(const PermissionState& state)
{
    std::lock_guard lock(mutex_);
    state_ = state;
    held_ = true;
}

void FakePermissionProbe::release()
{
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    // Several calls may be waiting, so all are woken.
    released_.notify_all();
}

int FakePermissionProbe::calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

int FakePermissionProbe::blocked() const
{
    std::lock_guard lock(mutex_);
    return blocked_;
}

bool FakePermissionProbe::ranOnMainThread() const
{
    std::lock_guard lock(mutex_);
    return ranOnMainThread_;
}

} // namespace TestSupport
