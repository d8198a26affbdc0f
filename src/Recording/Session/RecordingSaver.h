#pragma once

#include "Recording/Session/RecordingSaverServices.h"
#include "Utilities/ScreenRecordingFormat.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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

    // At quit: waits up to `limit` for the GIF exports still running and
    // finishes those that end as saves; the others are cancelled, leave no
    // part of a GIF behind, and their recordings stay to be recovered once at
    // the next start.
    void finishExportsBeforeQuit(std::chrono::milliseconds limit);
    // At start: what exports and moves cut short by a killed program left
    // in the recording folder goes.
    void removeAbandonedExports();

    // GIF exports and recoveries still running.
    int pendingExports() const { return int(exports_.size()); }
    int pendingRecoveries() const { return pendingRecoveries_; }

private:
    struct RunningExport;

    void saveRecoveredRecording(const QString& path);
    // The place in the recording folder for a file of this name; none (and
    // the recording kept and shown) when the folder cannot be used.
    std::optional<QString> placeInRecordingFolder(const QString& recording, const QString& fileName);
    std::function<std::unique_ptr<VideoFrameReader>()> frameReaderMaker() const;
    // The file moved to `destination`; none (and the failure shown) when it
    // could not be.
    std::optional<QString> moveIntoPlace(const QString& temporaryPath, const QString& destination);
    void settleExport(const std::shared_ptr<RunningExport>& running);
    void announceSaved(const QString& path, const QString& textKey);
    void reveal(const QString& path);
    void showToast(const QString& text, double durationS);
    void showFailure(const QString& description);

    RecordingSaverServices services_;
    std::vector<std::shared_ptr<RunningExport>> exports_;
    int pendingRecoveries_ = 0;
};
