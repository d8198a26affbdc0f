/*
 * Binds a recording's audio services to PulseAudio; each call makes a new object, owned by its
 * callers.
 */
#include "Platform/RecordingPlatform.h"

#include "Platform/PulseAudio/PulseAudioCapture.h"
#include "Platform/PulseAudio/PulseAudioDevices.h"

std::shared_ptr<AudioCapture> RecordingPlatform::makeAudioCapture()
{
    return std::make_shared<PulseAudioCapture>();
}

std::shared_ptr<AudioDevices> RecordingPlatform::makeAudioDevices()
{
    return std::make_shared<PulseAudioDevices>();
}
