#include "Upload/Window/FinderUploadItem.h"

#include "ImageOutput/UntrustedImageInput.h"
#include "Platform/FileNameBytes.h"
#include "Utilities/Localizer.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QMimeDatabase>

namespace {

constexpr int thumbnailPixels = 96;
constexpr int iconPoints = 40;
constexpr int allocationLimitMB = 256;

} // namespace

FinderUploadItem::FinderUploadItem(const QString& path)
    : path_(path)
    , displayName_(QFileInfo(path).fileName())
{
    const QMimeType type = mimeType(path);
    QString label = type.isValid() ? type.preferredSuffix() : QString();
    if (label.isEmpty()) {
        label = QFileInfo(path).suffix();
    }
    detail_ = detailText(label.toUpper(), UntrustedImageInput::fileSize(path));
    thumbnail_ = typeIcon(path);
}

QString FinderUploadItem::detailText(const QString& typeLabel, qint64 sizeBytes)
{
    const QString size = sizeBytes < 0 ? Localizer::string(QStringLiteral("finderUploadUnknownSize"))
                                       : QLocale().formattedDataSize(sizeBytes, 1, QLocale::DataSizeSIFormat);
    return typeLabel.isEmpty() ? size : typeLabel + QStringLiteral(" \u00B7 ") + size;
}

QMimeType FinderUploadItem::mimeType(const QString& path)
{
    // By name and content, the file opened by its exact bytes.
    QFile file;
    if (!FileNameBytes::openForReading(file, path)) {
        return QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    }
    return QMimeDatabase().mimeTypeForFileNameAndData(path, &file);
}

QImage FinderUploadItem::decodedThumbnail(const QString& path)
{
    QFile file;
    if (!FileNameBytes::openForReading(file, path)) {
        return {};
    }
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(allocationLimitMB);
    if (reader.canRead()) {
        // Decoded straight at the thumbnail's size where the format allows.
        QSize size = reader.size();
        if (size.isValid() && (size.width() > thumbnailPixels || size.height() > thumbnailPixels)) {
            reader.setScaledSize(size.scaled(thumbnailPixels, thumbnailPixels, Qt::KeepAspectRatio));
        }
        QImage image = reader.read();
        if (!image.isNull()) {
            if (image.width() > thumbnailPixels || image.height() > thumbnailPixels) {
                image = image.scaled(thumbnailPixels, thumbnailPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            }
            return image;
        }
    }
    return {};
}

QImage FinderUploadItem::typeIcon(const QString& path)
{
    return QFileIconProvider().icon(QFileInfo(path)).pixmap(iconPoints, iconPoints).toImage();
}
