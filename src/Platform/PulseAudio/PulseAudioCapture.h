#pragma once

#include "Platform/AudioCapture.h"

// Record streams on the PulseAudio server, one connection per stream. System
// audio is the default output's monitor source; an input is a named source.
class PulseAudioCapture final : public AudioCapture {
public:
    std::unique_ptr<AudioCaptureStream> start(
        const AudioCaptureSource& source, const AudioCaptureFormat& format, BufferHandler onBuffer) override;
};
