#pragma once

#include "Recording/Session/RecordingSaverServices.h"
#include "Utilities/ScreenRecordingFormat.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class VideoFrameReader;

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
    // A recording a killed program left in progress, checked off the main
    // thread: one that decodes is cut back to its last whole fragment, saved
    // as MP4 to the recording folder, named by when it was last written, and
    // reported with its own toast. An empty one is removed and a damaged one
    // set aside, each with a toast; neither reaches the history. A recording
    // that could still be saved is never deleted: when it cannot be moved it
    // stays for the next start.
    void recoverInterruptedRecording(const QString& path);

    // GIF exports and recoveries still running.
    int pendingExports() const { return pendingExports_; }
    int pendingRecoveries() const { return pendingRecoveries_; }

private:
    void saveRecoveredRecording(const QString& path);
    std::function<std::unique_ptr<VideoFrameReader>()> frameReaderMaker() const;
    // The file moved to `destination`; none (and the failure shown) when it
    // could not be.
    std::optional<QString> moveIntoPlace(const QString& temporaryPath, const QString& destination);
    void announceSaved(const QString& path, const QString& textKey);
    void showToast(const QString& text, double durationS);
    void showFailure(const QString& description);

    RecordingSaverServices services_;
    int pendingExports_ = 0;
    int pendingRecoveries_ = 0;
};
