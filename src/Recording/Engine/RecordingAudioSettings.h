#pragma once

#include "Platform/VideoWriter.h"

// The AAC tracks of a recording: 44.1 kHz at the high quality level, system
// audio in stereo and the microphone in mono.
namespace RecordingAudioSettings {

inline constexpr int sampleRate = 44100;
inline constexpr int highQuality = 96;
inline constexpr int systemAudioTrack = 0;
inline constexpr int microphoneTrack = 1;

inline AudioTrackSettings systemAudioOutputSettings()
{
    return { sampleRate, 2, highQuality };
}
inline AudioTrackSettings microphoneOutputSettings()
{
    return { sampleRate, 1, highQuality };
}

} // namespace RecordingAudioSettings
