/*
 * Derives the microphone permission from the list of inputs, asked anew on each call; undetermined
 * is never returned here.
 */
#include "Recording/Session/MicrophonePermission.h"

#include "Platform/AudioDevices.h"
#include "Platform/MainThread.h"

AudioDeviceMicrophonePermission::AudioDeviceMicrophonePermission(AudioDevices& devices)
    : devices_(devices)
{
}

MicrophonePermission::Status AudioDeviceMicrophonePermission::status()
{
    return devices_.inputDevices().empty() ? Status::denied : Status::granted;
}

void AudioDeviceMicrophonePermission::request(QObject* context, std::function<void(bool granted)> completion)
{
    // Settled now, but delivered through the main thread's queue: a device plugged in between does
    // not change the answer.
    const bool granted = status() == Status::granted;
    MainThread::post(context, [completion = std::move(completion), granted] {
        if (completion) {
            completion(granted);
        }
    });
}
