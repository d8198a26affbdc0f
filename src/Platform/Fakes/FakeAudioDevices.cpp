#include "Platform/Fakes/FakeAudioDevices.h"

void FakeAudioDevices::setDevices(std::vector<AudioInputDevice> devices)
{
    std::lock_guard lock(mutex_);
    devices_ = std::move(devices);
}

std::vector<AudioInputDevice> FakeAudioDevices::inputDevices()
{
    std::lock_guard lock(mutex_);
    return devices_;
}
