/*
 * Decodes a picture file into frames with delays, or just into its size or a copy fitted to the
 * view. read and pixelSize use a QImageReader over a file opened by its name's bytes; readScaled
 * leaves the decoding to ScaledImageReader under the same allocation limit. A file that cannot be
 * decoded gives an empty result: no frames, a null image or 0 x 0.
 */
#include "History/Preview/HistoryPreviewImage.h"

#include "History/Store/HistoryImagePreview.h"
#include "ImageOutput/ScaledImageReader.h"
#include "Platform/FileNameBytes.h"

#include <QFile>
#include <QImageReader>

namespace {

// Frames shown faster than this are slowed down, as browsers do.
constexpr int minimumDelayMs = 20;
constexpr int defaultDelayMs = 100;

// A reader over the file opened by its name's exact bytes; over a file that
// could not be opened it reads nothing.
struct FileImageReader {
    explicit FileImageReader(const QString& path)
    {
        FileNameBytes::openForReading(file, path);
        reader.setDevice(&file);
        reader.setAllocationLimit(HistoryImagePreview::allocationLimitMB);
    }
    // Declared before the reader and so destroyed after it: the reader keeps a pointer to this
    // file.
    QFile file;
    QImageReader reader;
};

} // namespace

QSize HistoryPreviewImage::fittedPixels(QSize pixelSize, QSize displayPixels)
{
    return ScaledImageReader::fittedPixels(pixelSize, displayPixels);
}

QImage HistoryPreviewImage::readScaled(const QString& path, QSize displayPixels)
{
    QFile file;
    if (!FileNameBytes::openForReading(file, path)) {
        return {};
    }
    return ScaledImageReader::read(file, displayPixels, HistoryImagePreview::allocationLimitMB).image;
}

HistoryPreviewImage HistoryPreviewImage::read(const QString& path, bool animated, QSize displayPixels)
{
    HistoryPreviewImage result;
    FileImageReader opened(path);
    QImageReader& reader = opened.reader;
    const QSize declared = reader.size();
    // An invalid size only means that none was declared, and decoding is still tried; a declared
    // side of 0 ends here.
    if (declared.isValid() && (declared.width() < 1 || declared.height() < 1)) {
        return result;
    }
    qsizetype budget = animationBudgetMB * 1024 * 1024;
    do {
        QImage frame = reader.read();
        if (frame.isNull()) {
            break;
        }
        budget -= frame.sizeInBytes();
        // The first frame is kept even when it alone exceeds the budget; a later one that overruns
        // it is dropped.
        if (!result.frames.empty() && budget < 0) {
            break;
        }
        const int delay = reader.nextImageDelay();
        // A delay of 10 becomes 20, 0 or less becomes 100, and 50 stays. One delay goes in per
        // frame, so both vectors keep the same length.
        result.delaysMs.push_back(delay >= minimumDelayMs ? delay : (delay > 0 ? minimumDelayMs : defaultDelayMs));
        result.frames.push_back(std::move(frame));
    } while (animated && reader.supportsAnimation() && reader.canRead());
    // Only a still picture gets a scaled copy, and only when the fitted size differs; otherwise
    // displayFrame stays null.
    if (!result.isAnimated() && !result.isNull() && !displayPixels.isEmpty()) {
        const QImage& frame = result.frames.front();
        const QSize fitted = fittedPixels(frame.size(), displayPixels);
        if (fitted != frame.size()) {
            result.displayFrame = frame.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    return result;
}

QSizeF HistoryPreviewImage::pixelSize(const QString& path)
{
    FileImageReader opened(path);
    QImageReader& reader = opened.reader;
    const QSize declared = reader.size();
    if (declared.isValid() && declared.width() > 0 && declared.height() > 0) {
        return QSizeF(declared);
    }
    const QImage image = reader.read();
    return image.isNull() ? QSizeF(0, 0) : QSizeF(image.size());
}
