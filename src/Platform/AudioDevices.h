#pragma once

#include "Platform/AudioInputDevice.h"

#include <memory>
#include <vector>

// The devices that can record sound, in the audio system's order. Sources
// that only repeat an output are not listed. Never fails: a failure lists
// fewer devices or none.
class AudioDevices {
public:
    virtual ~AudioDevices() = default;
    virtual std::vector<AudioInputDevice> inputDevices() = 0;
};

// The audio system's input devices. Defined by the PulseAudio platform library.
namespace AudioDevicesFactory {
std::unique_ptr<AudioDevices> make();
} // namespace AudioDevicesFactory
