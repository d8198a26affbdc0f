#pragma once

#include <QString>

#include <optional>

// The audio a recording starts with; no device means the default input.
struct RecordingAudioOptions {
    bool systemAudio = false;
    bool microphone = false;
    std::optional<QString> microphoneDeviceUID;
};
