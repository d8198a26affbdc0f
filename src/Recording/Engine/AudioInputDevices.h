#pragma once

#include "Platform/AudioDevices.h"

#include <optional>

// The input devices as the user sees them, read afresh on every call.
namespace AudioInputDevices {

// Sorted by name (locale-aware, ignoring case); equal names keep the audio
// system's order.
std::vector<AudioInputDevice> available(AudioDevices& devices);
// The current id of the device with exactly this uid (case matters).
std::optional<quint32> deviceID(AudioDevices& devices, const QString& uid);

} // namespace AudioInputDevices
