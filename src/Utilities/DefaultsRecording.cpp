/*
 * Keeps the chosen microphone's uid as plain text, without checking that such a device is present.
 */
#include "Utilities/Defaults.h"

#include "Utilities/DefaultsReading.h"

using namespace Defaults::detail;

namespace {

const QString kRecordingMicrophoneDeviceUID = QStringLiteral("recordingMicrophoneDeviceUID");

} // namespace

namespace Defaults {

std::optional<QString> recordingMicrophoneDeviceUID()
{
    return text(kRecordingMicrophoneDeviceUID);
}

void setRecordingMicrophoneDeviceUID(const std::optional<QString>& uid)
{
    // Nothing removes the entry, so the getter again reports that no device was chosen.
    if (uid) {
        db().setString(kRecordingMicrophoneDeviceUID, *uid);
    } else {
        db().remove(kRecordingMicrophoneDeviceUID);
    }
}

} // namespace Defaults
