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

#include <filesystem>

namespace {

constexpr double kConfirmationToastS = 1.5;
constexpr double kFailureToastS = 3.5;
// Stays up for the whole export; its completion takes it away.
constexpr double kExportingToastS = 600;
constexpr int kGIFFramesPerSecond = 15;

QString describe(const std::exception& error)
{
    if (const auto* fileError = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        return QString::fromStdString(fileError->code().message());
    }
    return QString::fromUtf8(error.what());
}

} // namespace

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
    if (!chosen) {
        QFile::remove(temporaryPath);
        return;
    }
    Defaults::setRecordingSaveFormat(*chosen);
    saveRecordingToConfiguredDirectory(temporaryPath, *chosen);
}

void RecordingSaver::saveRecordingToConfiguredDirectory(const QString& temporaryPath, ScreenRecordingFormat format)
{
    const QString extension = rawValue(format);
    const QString fileName = FilenameTemplate::recordingFileName(extension, QDateTime::currentDateTime(), true);
    QString destination;
    try {
        destination = SaveDestination::uniqueFile(Defaults::recordingSaveDirectory(), fileName);
    } catch (const std::exception& error) {
        QFile::remove(temporaryPath);
        showFailure(describe(error));
        return;
    }
    saveRecording(temporaryPath, destination, format);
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
    ++pendingExports_;
    RecordingExporter::exportGIF(
        temporaryPath, destination, kGIFFramesPerSecond, this,
        [this, temporaryPath](const RecordingExporter::Result& result) {
            --pendingExports_;
            if (services_.dismissToast) {
                services_.dismissToast();
            } else {
                ToastWindow::dismissForCaptureIfNeeded();
            }
            if (result.index() == RecordingExporter::failure) {
                showFailure(std::get<RecordingExporter::failure>(result));
                if (services_.workspace) {
                    services_.workspace->revealFile(temporaryPath);
                }
                return;
            }
            QFile::remove(temporaryPath);
            showSavedRecording(std::get<RecordingExporter::savedPath>(result));
        },
        frameReaderMaker());
}

std::function<std::unique_ptr<VideoFrameReader>()> RecordingSaver::frameReaderMaker() const
{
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
        showFailure(describe(error));
        if (services_.workspace) {
            services_.workspace->revealFile(temporaryPath);
        }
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
    ++pendingRecoveries_;
    BackgroundDelivery::run<Outcome>(
        this,
        [path, makeReader = frameReaderMaker()] {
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
    const QString fileName
        = FilenameTemplate::recordingFileName(QStringLiteral("mp4"), QFileInfo(path).lastModified(), true);
    QString destination;
    try {
        destination = SaveDestination::uniqueFile(Defaults::recordingSaveDirectory(), fileName);
    } catch (const std::exception& error) {
        showFailure(describe(error));
        return;
    }
    if (const auto saved = moveIntoPlace(path, destination)) {
        announceSaved(*saved, QStringLiteral("recordingRecovered"));
    }
}

void RecordingSaver::announceSaved(const QString& path, const QString& textKey)
{
    if (services_.addToHistory) {
        services_.addToHistory(path);
    }
    const QString folder = SaveDestination::displayPath(QFileInfo(path).path());
    showToast(Localizer::string(textKey).arg(folder), kConfirmationToastS);
    if (Defaults::autoRevealSavedFiles() && services_.workspace) {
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
