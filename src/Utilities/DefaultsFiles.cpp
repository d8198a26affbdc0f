/*
 * Reads and writes the settings for screen recording, save folders and file names, and hands out
 * the numbers of the file-name counters. Folders and templates are normalised both when stored and
 * when read, with a default as the fallback, so callers get the normalised form whatever the
 * database holds. Of the setters here, only the one for the recording folder posts a notification.
 */
#include "Utilities/Defaults.h"

#include "Utilities/DefaultsReading.h"
#include "Utilities/NotificationNames.h"

#include <limits>

using namespace Defaults::detail;

namespace {

const QString kRecordingSystemAudioEnabled = QStringLiteral("recordingSystemAudioEnabled");
const QString kRecordingMicrophoneEnabled = QStringLiteral("recordingMicrophoneEnabled");
const QString kRecordingSavePreference = QStringLiteral("recordingSavePreference");
const QString kRecordingSaveFormat = QStringLiteral("recordingSaveFormat");
const QString kRecordingSaveDirectory = QStringLiteral("recordingSaveDirectory");
const QString kScreenshotSaveDirectory = QStringLiteral("screenshotSaveDirectory");
const QString kAskSaveLocation = QStringLiteral("askSaveLocation");
const QString kAutoRevealSavedFiles = QStringLiteral("autoRevealSavedFiles");
const QString kImageFilenameTemplate = QStringLiteral("imageFilenameTemplate");
const QString kRecordingFilenameTemplate = QStringLiteral("recordingFilenameTemplate");

const QString kDefaultImageTemplate = QStringLiteral("vistel-{date}-{time}");
const QString kDefaultRecordingTemplate = QStringLiteral("vistel-rec-{date}-{time}");

// A counter at the top of the range stays there instead of overflowing.
qint64 next(qint64 stored)
{
    return stored == std::numeric_limits<qint64>::max() ? stored : stored + 1;
}

} // namespace

namespace Defaults {

bool recordingSystemAudioEnabled()
{
    return flag(kRecordingSystemAudioEnabled, false);
}

void setRecordingSystemAudioEnabled(bool value)
{
    db().setBool(kRecordingSystemAudioEnabled, value);
}

bool recordingMicrophoneEnabled()
{
    return flag(kRecordingMicrophoneEnabled, false);
}

void setRecordingMicrophoneEnabled(bool value)
{
    db().setBool(kRecordingMicrophoneEnabled, value);
}

RecordingSavePreference recordingSavePreference()
{
    return enumValue(kRecordingSavePreference, RecordingSavePreference::manual);
}

void setRecordingSavePreference(RecordingSavePreference value)
{
    db().setString(kRecordingSavePreference, rawValue(value));
}

ScreenRecordingFormat recordingSaveFormat()
{
    return enumValue(kRecordingSaveFormat, ScreenRecordingFormat::mp4);
}

void setRecordingSaveFormat(ScreenRecordingFormat value)
{
    db().setString(kRecordingSaveFormat, rawValue(value));
}

QString defaultScreenshotSaveDirectory()
{
    // Only composes the path; nothing here creates the folder.
    return documentsDirectory() + QLatin1String("/screenshots");
}

QString defaultRecordingSaveDirectory()
{
    return documentsDirectory() + QLatin1String("/record");
}

QString recordingSaveDirectory()
{
    return normalizedDirectoryPath(text(kRecordingSaveDirectory), defaultRecordingSaveDirectory());
}

void setRecordingSaveDirectory(const QString& path)
{
    // The old folder must be read before the write below, or the comparison would see the new
    // value twice and the notification would never be posted.
    const QString previous = recordingSaveDirectory();
    const QString folder = normalizedDirectoryPath(path, defaultRecordingSaveDirectory());
    db().setString(kRecordingSaveDirectory, folder);
    // Both sides are normalised, so the same folder written with a trailing slash counts as no
    // change. Posting after the write lets a listener that reads the setting get the new folder.
    if (folder != previous) {
        post(NotificationNames::recordingSaveDirectoryDidChange);
    }
}

QString screenshotSaveDirectory()
{
    return normalizedDirectoryPath(text(kScreenshotSaveDirectory), defaultScreenshotSaveDirectory());
}

void setScreenshotSaveDirectory(const QString& path)
{
    // When the fallback is used it is stored as a full path, so the setting then no longer follows
    // the documents folder.
    db().setString(kScreenshotSaveDirectory, normalizedDirectoryPath(path, defaultScreenshotSaveDirectory()));
}

bool askSaveLocation()
{
    return flag(kAskSaveLocation, true);
}

void setAskSaveLocation(bool value)
{
    db().setBool(kAskSaveLocation, value);
}

bool autoRevealSavedFiles()
{
    return flag(kAutoRevealSavedFiles, true);
}

void setAutoRevealSavedFiles(bool value)
{
    db().setBool(kAutoRevealSavedFiles, value);
}

QString imageFilenameTemplate()
{
    return normalizedFilenameTemplate(text(kImageFilenameTemplate), kDefaultImageTemplate);
}

void setImageFilenameTemplate(const QString& value)
{
    db().setString(kImageFilenameTemplate, normalizedFilenameTemplate(value, kDefaultImageTemplate));
}

QString recordingFilenameTemplate()
{
    return normalizedFilenameTemplate(text(kRecordingFilenameTemplate), kDefaultRecordingTemplate);
}

void setRecordingFilenameTemplate(const QString& value)
{
    db().setString(kRecordingFilenameTemplate, normalizedFilenameTemplate(value, kDefaultRecordingTemplate));
}

// The daily and the running counter use separate keys, so neither advances the other, and each
// scope counts for itself. With consume false nothing is written and repeated calls preview the
// same number; a caller that uses the number must pass true.
qint64 filenameSequenceValue(const QString& scope, const std::optional<QString>& dayStamp, bool consume)
{
    UserDefaults& d = db();
    if (dayStamp) {
        const QString counterKey = QLatin1String("filenameDailyCounter.") + scope;
        const QString dayKey = QLatin1String("filenameDailyCounterDay.") + scope;
        const bool sameDay = d.stringForKey(dayKey) == *dayStamp;
        // With the stamp equal to the stored day, a counter of 7 gives 8; a different stored day,
        // earlier or later, starts again at 1.
        const qint64 value = sameDay ? next(d.integerForKey(counterKey)) : 1;
        if (consume) {
            // Both must be written: without the day, the next call would start at 1 again; without
            // the counter, it would go on from the old day's number.
            d.setString(dayKey, *dayStamp);
            d.setInteger(counterKey, value);
        }
        return value;
    }
    const QString counterKey = QLatin1String("filenameCounter.") + scope;
    // A stored 41 gives 42; with no day to compare, this counter does not restart.
    const qint64 value = next(d.integerForKey(counterKey));
    if (consume) {
        d.setInteger(counterKey, value);
    }
    return value;
}

} // namespace Defaults
