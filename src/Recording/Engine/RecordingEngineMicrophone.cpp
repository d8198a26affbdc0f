// The engine's side of the microphone: one recorder at a time, each with its
// own generation, so that an earlier one's samples are not taken once it has
// been stopped.

#include "Platform/MediaError.h"
#include "Recording/Engine/MicrophoneRecorder.h"
#include "Recording/Engine/RecordingAudioSettings.h"
#include "Recording/Engine/RecordingEngine.h"

void RecordingEngine::startMicrophoneRecording()
{
    // Each condition makes the call a silent no-op, so callers needn't check first. Since a
    // recorder that exists also blocks a start, a device change has to stop the old one
    // beforehand.
    if (!microphoneEnabled_.value() || microphoneRecorder_ || state_ != State::recording || !microphoneTrackArmed_) {
        return;
    }
    if (!services_.audioCapture || !services_.audioDevices) {
        handleMicrophoneStartFailure();
        return;
    }
    // The callback keeps this number and compares it for each sample, so any later advance of the
    // counter shuts this recorder out for good.
    const qint64 generation = microphoneGeneration_.add(1);
    microphoneRecorder_ = std::make_unique<MicrophoneRecorder>(
        *services_.audioCapture, *services_.audioDevices, audioOptions_.microphoneDeviceUID);
    microphoneRecorder_->onSampleBuffer = [this, generation](const AudioSampleBuffer& sample) {
        if (microphoneEnabled_.value() && microphoneGeneration_.value() == generation) {
            admitAudioSample(RecordingAudioSettings::microphoneTrack, sample);
        }
    };
    try {
        microphoneRecorder_->start();
    } catch (const MediaError&) {
        handleMicrophoneStartFailure();
    }
}

void RecordingEngine::stopMicrophoneRecording()
{
    // Advanced before the recorder is stopped, so that samples still arriving during stop() are
    // already refused.
    microphoneGeneration_.add(1);
    if (microphoneRecorder_) {
        microphoneRecorder_->stop();
        microphoneRecorder_.reset();
    }
    microphoneTrackArmed_ = true;
}

void RecordingEngine::handleMicrophoneStartFailure()
{
    // Also drops a recorder whose start or resume has just thrown; left in place, it would block
    // every later start.
    stopMicrophoneRecording();
    microphoneEnabled_.setValue(false);
    audioOptions_.microphone = false;
    postToMain([this] {
        if (onMicrophoneCaptureFailed) {
            onMicrophoneCaptureFailed();
        }
    });
}

void RecordingEngine::pauseMicrophone()
{
    if (microphoneRecorder_ && !microphoneRecorder_->isPaused()) {
        microphoneRecorder_->pause();
    }
}

void RecordingEngine::resumeMicrophone()
{
    if (!microphoneEnabled_.value()) {
        return;
    }
    if (microphoneRecorder_) {
        try {
            microphoneRecorder_->resume();
        } catch (const MediaError&) {
            handleMicrophoneStartFailure();
        }
    } else if (microphoneTrackArmed_) {
        // Reached when no recorder exists, for instance after a device change during a pause.
        startMicrophoneRecording();
    }
}

void RecordingEngine::setMicrophoneEnabled(bool enabled)
{
    audioOptions_.microphone = enabled;
    microphoneEnabled_.setValue(enabled);
    if (microphoneRecorder_) {
        // Enabling while paused leaves the recorder paused; resumeMicrophone() wakes it later.
        if (enabled && state_ == State::recording) {
            resumeMicrophone();
        } else {
            pauseMicrophone();
        }
    } else if (enabled) {
        startMicrophoneRecording();
    }
}

void RecordingEngine::setMicrophoneDeviceUID(const std::optional<QString>& uid)
{
    if (uid == audioOptions_.microphoneDeviceUID) {
        return;
    }
    audioOptions_.microphoneDeviceUID = uid;
    if (state_ != State::recording && state_ != State::paused) {
        return;
    }
    // In the paused state only the stop takes effect: the start returns at its state check, and
    // resumeMicrophone() then creates the recorder with the new device.
    stopMicrophoneRecording();
    startMicrophoneRecording();
}
