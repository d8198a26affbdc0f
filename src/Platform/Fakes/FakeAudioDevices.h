#pragma once

#include "Platform/AudioDevices.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

// A device list for tests, handed out in the order it was set. While held it
// answers nobody, like a sound server that hangs, until answered or, at the
// latest, until the hold's limit has passed.
class FakeAudioDevices final : public AudioDevices {
public:
    void setDevices(std::vector<AudioInputDevice> devices);
    std::vector<AudioInputDevice> inputDevices() override;

    void hold(std::chrono::milliseconds limit);
    // Lets the waiting and later callers have the list.
    void answer();
    // Callers waiting on the held list.
    int waiting() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::vector<AudioInputDevice> devices_;
    bool held_ = false;
    std::chrono::milliseconds limit_ {};
    int waiting_ = 0;
};
