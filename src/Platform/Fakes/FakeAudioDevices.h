#pragma once

#include "Platform/AudioDevices.h"

#include <mutex>

// A device list for tests, handed out in the order it was set.
class FakeAudioDevices final : public AudioDevices {
public:
    void setDevices(std::vector<AudioInputDevice> devices);
    std::vector<AudioInputDevice> inputDevices() override;

private:
    std::mutex mutex_;
    std::vector<AudioInputDevice> devices_;
};
