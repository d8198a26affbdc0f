/*
 * Queries the audio system for its inputs, orders them for display and finds one by uid.
 */
#include "Recording/Engine/AudioInputDevices.h"

#include <QCollator>

#include <algorithm>

namespace AudioInputDevices {

std::vector<AudioInputDevice> available(AudioDevices& devices)
{
    std::vector<AudioInputDevice> result = devices.inputDevices();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(result.begin(), result.end(), [&collator](const AudioInputDevice& a, const AudioInputDevice& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return result;
}

std::optional<quint32> deviceID(AudioDevices& devices, const QString& uid)
{
    // The id comes from a new query rather than a stored list; if two devices shared a uid, the
    // first in sorted order would win.
    for (const AudioInputDevice& device : available(devices)) {
        if (device.uid == uid) {
            return device.id;
        }
    }
    return std::nullopt;
}

} // namespace AudioInputDevices
