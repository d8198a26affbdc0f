#pragma once

#include "Recording/Session/RecordingSaverServices.h"
#include "Utilities/ScreenRecordingFormat.h"

#include <QObject>
#include <QString>

// Turns the temporary MP4 of a finished recording into the user's file: asks
// for the format when wanted, names it with the recording template, places it
// in the recording folder without replacing anything, moves it or converts it
// to GIF, and reports it with a toast, a history entry and the file shown.
// Main thread only; GIF conversions run in the background, several at once.
class RecordingSaver final : public QObject {
    Q_OBJECT
public:
    explicit RecordingSaver(RecordingSaverServices services, QObject* parent = nullptr);

    // Chooses between the prompt and a direct save by the save preference.
    void saveFinishedRecording(const QString& temporaryPath);
    void promptToChooseRecordingFormat(const QString& temporaryPath);
    void saveRecordingToConfiguredDirectory(const QString& temporaryPath, ScreenRecordingFormat format);
    void saveRecording(const QString& temporaryPath, const QString& destination, ScreenRecordingFormat format);
    void showSavedRecording(const QString& path);

    // GIF exports still running.
    int pendingExports() const { return pendingExports_; }

private:
    void showToast(const QString& text, double durationS);
    void showFailure(const QString& description);

    RecordingSaverServices services_;
    int pendingExports_ = 0;
};
