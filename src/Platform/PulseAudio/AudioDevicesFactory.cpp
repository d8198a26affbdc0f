/*
 * Supplies the PulseAudio implementation of the audio devices, owned by the caller.
 */
#include "Platform/PulseAudio/PulseAudioDevices.h"

namespace AudioDevicesFactory {

std::unique_ptr<AudioDevices> make()
{
    return std::make_unique<PulseAudioDevices>();
}

} // namespace AudioDevicesFactory
