/*
 * Converts a video to a GIF by pulling frames from a reader one at a time and passing on those the
 * encoder asks for. The GIF grows under a temporary name in the target's folder and is moved into
 * place only once finished; any exception on the way removes it. The background variant wraps the
 * same conversion, and the cleanup of leftovers finds them by the kind used in their names.
 */
#include "Recording/Engine/RecordingExporter.h"

#include "Platform/FileNameBytes.h"
#include "Platform/VideoFrameReader.h"
#include "Recording/Engine/GIFEncoder.h"
#include "Recording/Engine/RecordingExportError.h"
#include "Utilities/HiddenPartFiles.h"
#include "Utilities/SaveDestination.h"

#include <QFileInfo>

#include <cmath>
#include <unistd.h>

namespace RecordingExporter {

namespace {

constexpr int kFallbackSourceFPS = 30;

const QString kTemporaryKind = QStringLiteral("gif");

} // namespace

int estimatedSourceFPS(double nominalFrameRate)
{
    if (!std::isfinite(nominalFrameRate)) {
        return kFallbackSourceFPS;
    }
    const double rounded = std::round(nominalFrameRate); // halves away from zero
    // 29.97 gives 30, while 0.4 rounds to 0 and takes the fallback. The cap comes before the cast,
    // since converting a double too large for int is undefined.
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
    const QString temporary = HiddenPartFiles::freshPath(QFileInfo(to).path(), kTemporaryKind);
    // Encoded ahead of the try block, so the handler has the path ready.
    const QByteArray nativeTemporary = FileNameBytes::encode(temporary);
    try {
        GIFEncoder encoder(temporary, fps, sourceFPS);
        int frames = 0;
        double endS = 0;
        while (const std::optional<VideoFrameReader::FrameTiming> timing = reader.nextFrame()) {
            CancellationError::checkCancellation(cancellation);
            const double shownS = timing->durationS > 0 ? timing->durationS : 1.0 / sourceFPS;
            // The end never moves backwards: after a frame ending at 1.5 s, one at 1.2 s lasting
            // 0.1 s leaves it at 1.5. The first frame sets it outright, so the initial 0 cannot
            // win over a negative time.
            endS
                = frames == 0 ? timing->presentationTimeS + shownS : std::max(endS, timing->presentationTimeS + shownS);
            // The image is fetched only for frames the encoder takes; skipped ones still count
            // towards the end time.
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
            // The reader is created inside the task, so it lives and dies on the thread that uses
            // it.
            const std::unique_ptr<VideoFrameReader> reader = makeReader();
            return exportGIFNow(*reader, from, to, fps, cancellation);
        });
}

QString describe(std::exception_ptr error)
{
    // Rethrowing is how the stored exception's type is recovered; the pointer must not be null.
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
    return HiddenPartFiles::removeAbandoned(folder, kTemporaryKind);
}

} // namespace RecordingExporter
