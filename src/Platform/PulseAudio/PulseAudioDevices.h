#pragma once

#include "Platform/AudioDevices.h"

// The server's sources, less the monitors of outputs: uid is the source name,
// name its description, id its index.
class PulseAudioDevices final : public AudioDevices {
public:
    std::vector<AudioInputDevice> inputDevices() override;
};
