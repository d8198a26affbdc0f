/*
 * Returns the set device list, blocking callers while a hold is on.
 */
#include "Platform/Fakes/FakeAudioDevices.h"

void FakeAudioDevices::setDevices(std::vector<AudioInputDevice> devices)
{
    std::lock_guard lock(mutex_);
    devices_ = std::move(devices);
}

std::vector<AudioInputDevice> FakeAudioDevices::inputDevices()
{
    std::unique_lock lock(mutex_);
    ++waiting_;
    // Not held returns at once; past the limit the caller gets the list anyway. The list is read
    // after the wait, so changes made during the hold show.
    released_.wait_for(lock, limit_, [this] { return !held_; });
    --waiting_;
    return devices_;
}

void FakeAudioDevices::hold(std::chrono::milliseconds limit)
{
    std::lock_guard lock(mutex_);
    held_ = true;
    limit_ = limit;
}

void FakeAudioDevices::answer()
{
    {
        std::lock_guard lock(mutex_);
        held_ = false;
    }
    released_.notify_all();
}

int FakeAudioDevices::waiting() const
{
    std::lock_guard lock(mutex_);
    return waiting_;
}
