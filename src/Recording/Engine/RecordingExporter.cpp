#include "Recording/Engine/RecordingExporter.h"

#include "Platform/BackgroundTask.h"
#include "Platform/MainThread.h"
#include "Platform/VideoFrameReader.h"
#include "Recording/Engine/GIFEncoder.h"
#include "Recording/Engine/RecordingExportError.h"
#include "Utilities/SaveDestination.h"
#include "Platform/FileNameBytes.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cmath>
#include <unistd.h>

namespace RecordingExporter {

namespace {

constexpr int kFallbackSourceFPS = 30;

QString temporaryPathBeside(const QString& to)
{
    const QString suffix
        = QString::fromLatin1(QUuid::createUuid().toByteArray(QUuid::WithoutBraces)).remove(QLatin1Char('-')).left(12);
    return QFileInfo(to).path() + QStringLiteral("/.vistel-gif-") + suffix + QStringLiteral(".part");
}

QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::filesystem::filesystem_error& e) {
        return QString::fromStdString(e.code().message());
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QString::fromUtf8(RecordingExportError(RecordingExportError::Kind::readerFailed).what());
    }
}

} // namespace

int estimatedSourceFPS(double nominalFrameRate)
{
    if (!std::isfinite(nominalFrameRate)) {
        return kFallbackSourceFPS;
    }
    const double rounded = std::round(nominalFrameRate); // halves away from zero
    return rounded > 0 ? int(std::min(rounded, 1000.0)) : kFallbackSourceFPS;
}

QString exportGIFNow(VideoFrameReader& reader, const QString& from, const QString& to, int fps)
{
    const std::optional<VideoFrameReader::Track> track = reader.open(from);
    if (!track) {
        throw RecordingExportError(RecordingExportError::Kind::missingVideoTrack);
    }
    const int sourceFPS = estimatedSourceFPS(track->nominalFrameRate);
    const QString temporary = temporaryPathBeside(to);
    const QByteArray nativeTemporary = FileNameBytes::encode(temporary);
    try {
        GIFEncoder encoder(temporary, fps, sourceFPS);
        int frames = 0;
        double endS = 0;
        while (const std::optional<VideoFrameReader::FrameTiming> timing = reader.nextFrame()) {
            const double shownS = timing->durationS > 0 ? timing->durationS : 1.0 / sourceFPS;
            endS
                = frames == 0 ? timing->presentationTimeS + shownS : std::max(endS, timing->presentationTimeS + shownS);
            if (encoder.takesFrameAt(timing->presentationTimeS)) {
                const QImage image = reader.currentImage();
                if (!image.isNull()) {
                    encoder.addFrame(image, timing->presentationTimeS);
                }
            }
            ++frames;
        }
        if (frames == 0) {
            throw RecordingExportError(RecordingExportError::Kind::noFrames);
        }
        if (!encoder.finish(endS)) {
            throw RecordingExportError(RecordingExportError::Kind::gifFinalizeFailed);
        }
        return SaveDestination::moveNewFile(temporary, to);
    } catch (...) {
        ::unlink(nativeTemporary.constData());
        throw;
    }
}

void exportGIF(const QString& from, const QString& to, int fps, QObject* context, Completion completion,
    std::function<std::unique_ptr<VideoFrameReader>()> makeReader)
{
    const MainThread::Delivery delivery(context);
    backgroundTaskPool().start(
        [from, to, fps, delivery, completion = std::move(completion), makeReader = std::move(makeReader)] {
            Result result;
            try {
                const std::unique_ptr<VideoFrameReader> reader = makeReader();
                result = Result(std::in_place_index<savedPath>, exportGIFNow(*reader, from, to, fps));
            } catch (...) {
                result = Result(std::in_place_index<failure>, describe(std::current_exception()));
            }
            delivery.post([completion, result] {
                if (completion) {
                    completion(result);
                }
            });
        });
}

} // namespace RecordingExporter
