#include "Recording/Engine/RecordingExporter.h"

#include "Platform/FileNameBytes.h"
#include "Platform/VideoFrameReader.h"
#include "Recording/Engine/GIFEncoder.h"
#include "Recording/Engine/RecordingExportError.h"
#include "Utilities/SaveDestination.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace RecordingExporter {

namespace {

constexpr int kFallbackSourceFPS = 30;

const QString kTemporaryPrefix = QStringLiteral(".vistel-gif-");
const QString kTemporarySuffix = QStringLiteral(".part");
constexpr int kTemporaryIdLength = 12;

QString temporaryPathBeside(const QString& to)
{
    const QString id = QString::fromLatin1(QUuid::createUuid().toByteArray(QUuid::WithoutBraces))
                           .remove(QLatin1Char('-'))
                           .left(kTemporaryIdLength);
    return QFileInfo(to).path() + QLatin1Char('/') + kTemporaryPrefix + id + kTemporarySuffix;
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

QString exportGIFNow(
    VideoFrameReader& reader, const QString& from, const QString& to, int fps, const CancellationToken& cancellation)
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
            CancellationError::checkCancellation(cancellation);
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

BackgroundTask<QString> exportGIF(
    const QString& from, const QString& to, int fps, std::function<std::unique_ptr<VideoFrameReader>()> makeReader)
{
    return BackgroundTask<QString>::start(
        [from, to, fps, makeReader = std::move(makeReader)](const CancellationToken& cancellation) {
            const std::unique_ptr<VideoFrameReader> reader = makeReader();
            return exportGIFNow(*reader, from, to, fps, cancellation);
        });
}

QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return SaveDestination::failureText(e);
    } catch (...) {
        return QString::fromUtf8(RecordingExportError(RecordingExportError::Kind::readerFailed).what());
    }
}

int removeAbandonedExports(const QString& folder)
{
    static const QRegularExpression ours(QStringLiteral("^%1[0-9a-f]{%2}%3$")
                                             .arg(QRegularExpression::escape(kTemporaryPrefix))
                                             .arg(kTemporaryIdLength)
                                             .arg(QRegularExpression::escape(kTemporarySuffix)));
    const QDir dir(folder);
    int removed = 0;
    for (const QString& name : dir.entryList({ kTemporaryPrefix + QLatin1Char('*') + kTemporarySuffix },
             QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::System)) {
        if (!ours.match(name).hasMatch()) {
            continue;
        }
        const QByteArray path = FileNameBytes::encode(dir.filePath(name));
        struct stat info { };
        if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()
            && ::unlink(path.constData()) == 0) {
            ++removed;
        }
    }
    return removed;
}

} // namespace RecordingExporter
