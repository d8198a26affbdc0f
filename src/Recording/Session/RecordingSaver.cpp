/*
 * Takes a finished or recovered recording from its temporary path to the recording folder.
 * placeInRecordingFolder() finds a free name, then an MP4 is moved at once, while a GIF is
 * exported by a background task that stays in exports_ until settleExport() takes it out. Every
 * saved file is reported through announceSaved(). When a save fails, the recording is left where
 * it was and shown to the user; this code deletes it only after a finished GIF export or when the
 * format prompt is cancelled.
 */
#include "Recording/Session/RecordingSaver.h"

#include "Platform/BackgroundDelivery.h"
#include "Platform/VideoFrameReader.h"
#include "Platform/Workspace.h"
#include "Recording/Engine/InterruptedRecording.h"
#include "Recording/Engine/RecordingExporter.h"
#include "Recording/Session/RecordingFormatPrompt.h"
#include "UI/ToastWindow.h"
#include "Utilities/Defaults.h"
#include "Utilities/FilenameTemplate.h"
#include "Utilities/Localizer.h"
#include "Utilities/SaveDestination.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

constexpr double kConfirmationToastS = 1.5;
constexpr double kFailureToastS = 3.5;
// Stays up for the whole export; its completion takes it away.
constexpr double kExportingToastS = 600;
constexpr int kGIFFramesPerSecond = 15;

// A cancelled export stops within a frame.
constexpr std::chrono::milliseconds kCancelledExportStopLimit(2000);

} // namespace

// One GIF export under way: the task that yields the path of the finished file, and the recording
// it reads. It is shared between exports_ and the completion callback, and settleExport() finds it
// in the list by comparing pointers.
struct RecordingSaver::RunningExport {
    BackgroundTask<QString> task;
    QString source;
};

RecordingSaver::RecordingSaver(RecordingSaverServices services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
{
}

void RecordingSaver::saveFinishedRecording(const QString& temporaryPath)
{
    switch (Defaults::recordingSavePreference()) {
    case RecordingSavePreference::manual:
        promptToChooseRecordingFormat(temporaryPath);
        return;
    case RecordingSavePreference::gif:
        saveRecordingToConfiguredDirectory(temporaryPath, ScreenRecordingFormat::gif);
        return;
    case RecordingSavePreference::mp4:
        saveRecordingToConfiguredDirectory(temporaryPath, ScreenRecordingFormat::mp4);
        return;
    }
}

void RecordingSaver::promptToChooseRecordingFormat(const QString& temporaryPath)
{
    const ScreenRecordingFormat preselected = Defaults::recordingSaveFormat();
    const std::optional<ScreenRecordingFormat> chosen
        = services_.chooseFormat ? services_.chooseFormat(preselected) : RecordingFormatPrompt::run(preselected);
    // Cancelling the prompt discards the recording: the temporary file is deleted here and cannot
    // be recovered later.
    if (!chosen) {
        QFile::remove(temporaryPath);
        return;
    }
    // Stored so that the next prompt opens with this format preselected.
    Defaults::setRecordingSaveFormat(*chosen);
    saveRecordingToConfiguredDirectory(temporaryPath, *chosen);
}

void RecordingSaver::saveRecordingToConfiguredDirectory(const QString& temporaryPath, ScreenRecordingFormat format)
{
    const QString fileName = FilenameTemplate::recordingFileName(rawValue(format), QDateTime::currentDateTime(), true);
    // Without a destination the user has already been told and shown the recording, so nothing is
    // left to do.
    if (const std::optional<QString> destination = placeInRecordingFolder(temporaryPath, fileName)) {
        saveRecording(temporaryPath, *destination, format);
    }
}

void RecordingSaver::saveRecording(
    const QString& temporaryPath, const QString& destination, ScreenRecordingFormat format)
{
    if (format == ScreenRecordingFormat::mp4) {
        if (const auto saved = moveIntoPlace(temporaryPath, destination)) {
            showSavedRecording(*saved);
        }
        return;
    }
    showToast(Localizer::string(QStringLiteral("recordingExportingGIF")), kExportingToastS);
    auto running = std::make_shared<RunningExport>(RunningExport {
        RecordingExporter::exportGIF(temporaryPath, destination, kGIFFramesPerSecond, frameReaderMaker()),
        temporaryPath });
    // Listed before the completion is attached, because settleExport() ignores an export it does
    // not find in exports_.
    exports_.push_back(running);
    running->task.onFinished(this, [this, running](const BackgroundTask<QString>&) { settleExport(running); });
}

void RecordingSaver::settleExport(const std::shared_ptr<RunningExport>& running)
{
    // Settled once: at quit, or when its result comes back.
    const auto found = std::find(exports_.begin(), exports_.end(), running);
    // Without this check a second call would dismiss a toast that is not its own and announce the
    // same file twice.
    if (found == exports_.end()) {
        return;
    }
    exports_.erase(found);
    if (services_.dismissToast) {
        services_.dismissToast();
    } else {
        ToastWindow::dismissForCaptureIfNeeded();
    }
    QString saved;
    try {
        // value() gives the path of the GIF or throws what ended the task, so cancelling and
        // failing are both handled in the catch blocks.
        saved = running->task.value();
    } catch (const CancellationError&) {
        // Cut short by quitting: the recording stays for the next start.
        return;
    } catch (...) {
        showFailure(RecordingExporter::describe(std::current_exception()));
        reveal(running->source);
        return;
    }
    // Only here is the GIF known to be finished, so the recording must not be removed any earlier.
    QFile::remove(running->source);
    showSavedRecording(saved);
}

void RecordingSaver::finishExportsBeforeQuit(std::chrono::milliseconds limit)
{
    // One deadline shared by all exports, not a limit for each. With a limit of 3000 ms and a
    // first export that takes 2000 ms, the second is waited for at most about 1000 ms.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (const auto& running : exports_) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Past the deadline the time left is negative; it is raised to 0 so that the remaining
        // exports get no further wait.
        running->task.waitFor(std::max(left, std::chrono::milliseconds(0)));
    }
    // Cancelling begins only after the shared wait is over, so an export that ended while an
    // earlier one was waited for still counts as a save.
    for (const auto& running : exports_) {
        if (!running->task.isFinished()) {
            running->task.cancel();
            running->task.waitFor(kCancelledExportStopLimit);
        }
    }
    // settleExport() erases from exports_, which would invalidate a loop running over it, so the
    // loop goes over a copy.
    const std::vector<std::shared_ptr<RunningExport>> ended = exports_;
    for (const auto& running : ended) {
        // An export that has not stopped even now is not settled, and its recording is left alone.
        if (running->task.isFinished()) {
            settleExport(running);
        }
    }
}

void RecordingSaver::removeAbandonedExports()
{
    const QString folder = Defaults::recordingSaveDirectory();
    RecordingExporter::removeAbandonedExports(folder);
    SaveDestination::removeAbandonedMoves(folder);
}

std::optional<QString> RecordingSaver::placeInRecordingFolder(const QString& recording, const QString& fileName)
{
    const QString folder = Defaults::recordingSaveDirectory();
    try {
        return SaveDestination::uniqueFile(folder, fileName);
    } catch (const std::exception& error) {
        // The recording is the user's work: it stays where it is, and is shown.
        showToast(Localizer::string(QStringLiteral("recordingFolderUnusable"))
                      .arg(SaveDestination::displayPath(folder), SaveDestination::failureText(error),
                          SaveDestination::displayPath(QFileInfo(recording).path())),
            kFailureToastS);
        reveal(recording);
        return std::nullopt;
    }
}

std::function<std::unique_ptr<VideoFrameReader>()> RecordingSaver::frameReaderMaker() const
{
    // Hands out the maker and not a reader, so that recoverInterruptedRecording() can create the
    // reader inside its background work, where it is used.
    return services_.makeFrameReader
        ? services_.makeFrameReader
        : std::function<std::unique_ptr<VideoFrameReader>()>(VideoFrameReaderFactory::make);
}

std::optional<QString> RecordingSaver::moveIntoPlace(const QString& temporaryPath, const QString& destination)
{
    try {
        return SaveDestination::moveNewFile(temporaryPath, destination);
    } catch (const std::exception& error) {
        // The recording stays where it is, and the user is shown it.
        showFailure(SaveDestination::failureText(error));
        reveal(temporaryPath);
        return std::nullopt;
    }
}

void RecordingSaver::showSavedRecording(const QString& path)
{
    announceSaved(path, QStringLiteral("recordingSaved"));
}

void RecordingSaver::recoverInterruptedRecording(const QString& path)
{
    using InterruptedRecording::Outcome;
    // Raised before the work starts, so that pendingRecoveries() counts a recovery from this call
    // until its result is handled.
    ++pendingRecoveries_;
    BackgroundDelivery::run<Outcome>(
        this,
        [path, makeReader = frameReaderMaker()] {
            // Runs off the main thread, so it uses only its captured copies of the path and the
            // maker and never touches the saver.
            const std::unique_ptr<VideoFrameReader> reader = makeReader();
            return InterruptedRecording::repair(path, *reader);
        },
        [this](const Outcome& outcome) {
            --pendingRecoveries_;
            switch (outcome.kind) {
            case Outcome::Kind::playable:
                saveRecoveredRecording(outcome.path);
                return;
            case Outcome::Kind::empty:
                showToast(Localizer::string(QStringLiteral("recordingRecoveryEmpty")), kConfirmationToastS);
                return;
            case Outcome::Kind::damaged: {
                const QString folder = SaveDestination::displayPath(QFileInfo(outcome.path).path());
                // With an error text the message carries both the folder and the error, otherwise
                // the folder alone.
                showToast(outcome.error.isEmpty()
                        ? Localizer::string(QStringLiteral("recordingRecoveryDamaged")).arg(folder)
                        : Localizer::string(QStringLiteral("recordingRecoveryDamagedStays")).arg(folder, outcome.error),
                    kFailureToastS);
                return;
            }
            }
        });
}

void RecordingSaver::saveRecoveredRecording(const QString& path)
{
    // The time comes from the file, since the current time would be that of the recovery and not
    // of the recording. It has to be read before the file is moved.
    const QString fileName
        = FilenameTemplate::recordingFileName(QStringLiteral("mp4"), QFileInfo(path).lastModified(), true);
    const std::optional<QString> destination = placeInRecordingFolder(path, fileName);
    if (!destination) {
        return;
    }
    if (const auto saved = moveIntoPlace(path, *destination)) {
        announceSaved(*saved, QStringLiteral("recordingRecovered"));
    }
}

void RecordingSaver::announceSaved(const QString& path, const QString& textKey)
{
    // New and recovered recordings both pass through here; they differ only in the toast text,
    // whose placeholder takes the folder.
    if (services_.addToHistory) {
        services_.addToHistory(path);
    }
    const QString folder = SaveDestination::displayPath(QFileInfo(path).path());
    showToast(Localizer::string(textKey).arg(folder), kConfirmationToastS);
    if (Defaults::autoRevealSavedFiles()) {
        reveal(path);
    }
}

void RecordingSaver::reveal(const QString& path)
{
    // Without a workspace nothing is shown and nothing is reported.
    if (services_.workspace) {
        services_.workspace->revealFile(path);
    }
}

void RecordingSaver::showToast(const QString& text, double durationS)
{
    if (services_.showToast) {
        services_.showToast(text, durationS);
    } else {
        ToastWindow::show(text, nullptr, durationS);
    }
}

void RecordingSaver::showFailure(const QString& description)
{
    showToast(Localizer::string(QStringLiteral("recordingFailed")).arg(description), kFailureToastS);
}
