#include "History/Store/HistoryImagePreview.h"

#include "ImageOutput/ScaledImageReader.h"
#include "Platform/FileNameBytes.h"
#include "Platform/VideoReader.h"
#include "Platform/VideoReaderFactory.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>

namespace {

// The image file as the decoder reads it: once the decode is no longer
// wanted, reads fail, and the decoder stops at its next read.
class CancellableFile final : public QFile {
public:
    explicit CancellableFile(const HistoryImagePreview::CancelCheck& cancelled)
        : cancelled_(cancelled)
    {
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (cancelled_ && cancelled_()) {
            return -1;
        }
        return QFile::readData(data, maxSize);
    }

private:
    const HistoryImagePreview::CancelCheck& cancelled_;
};

} // namespace

HistoryImagePreview HistoryImagePreview::load(const QString& path, int pixelSize, const CancelCheck& cancelled)
{
    HistoryImagePreview preview;
    CancellableFile file(cancelled);
    if (!FileNameBytes::openForReading(file, path)) {
        return preview;
    }
    const QSize bound = pixelSize > 0 ? QSize(pixelSize, pixelSize) : QSize();
    ScaledImageReader::Result decoded = ScaledImageReader::read(file, bound, allocationLimitMB);
    // The size of the stored pixels, else of what was decoded.
    const QSize pixels = decoded.pixelSize.isValid() ? decoded.pixelSize : decoded.image.size();
    preview.pixelWidth = pixels.width();
    preview.pixelHeight = pixels.height();
    if (!decoded.image.isNull() && !(cancelled && cancelled())) {
        preview.image = std::move(decoded.image);
    }
    return preview;
}

HistoryImagePreview HistoryImagePreview::loadVideoFrame(
    const QString& path, int pixelSize, std::chrono::milliseconds timeLimit, const CancelCheck& cancelled)
{
    const VideoReader::Frame frame = VideoReaderFactory::make()->firstFrame(path, pixelSize, timeLimit, cancelled);
    HistoryImagePreview preview;
    preview.image = frame.image;
    preview.pixelWidth = frame.pixelWidth;
    preview.pixelHeight = frame.pixelHeight;
    return preview;
}

QString HistoryImagePreview::metadata(int pixelWidth, int pixelHeight, const QDateTime& date)
{
    return withDate(pixelWidth >= 1 && pixelHeight >= 1 ? QStringLiteral("%1 x %2").arg(pixelWidth).arg(pixelHeight)
                                                        : QStringLiteral("Image"),
        date);
}

QString HistoryImagePreview::withDate(const QString& text, const QDateTime& date)
{
    static const QString dateFormat = [] {
        // Month, day, hour and minute in the order of the user's locale: the
        // short date format without its year, then the short time format
        // without its seconds.
        const QLocale locale = QLocale::system();
        QString format = locale.dateFormat(QLocale::ShortFormat);
        format.remove(QRegularExpression(QStringLiteral("[^dM]*y+[^dM]*$")));
        format.remove(QRegularExpression(QStringLiteral("^y+[^dM]*")));
        format.remove(QRegularExpression(QStringLiteral("[^dM]*y+")));
        QString time = locale.timeFormat(QLocale::ShortFormat);
        time.remove(QRegularExpression(QStringLiteral("[.:]?s+")));
        return format + QLatin1Char(' ') + time;
    }();
    return text + QStringLiteral("  \u00B7  ") + QLocale::system().toString(date, dateFormat);
}
