/*
 * Gathers what the upload list shows of one file: its name, a line with type and size, and a
 * picture. The constructor starts with the type's icon as the picture. Decoding the real one is a
 * separate static step that touches no item, so it can run on another thread and have its result
 * handed over later.
 */
#include "Upload/Window/FinderUploadItem.h"

#include "ImageOutput/ScaledImageReader.h"
#include "ImageOutput/UntrustedImageInput.h"
#include "Platform/FileNameBytes.h"
#include "Utilities/Localizer.h"

#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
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
    // A type without a preferred suffix falls back to the one in the file name.
    if (label.isEmpty()) {
        label = QFileInfo(path).suffix();
    }
    detail_ = detailText(label.toUpper(), UntrustedImageInput::fileSize(path));
    thumbnail_ = typeIcon(path);
}

QString FinderUploadItem::detailText(const QString& typeLabel, qint64 sizeBytes)
{
    // A negative size counts as unknown. The units are decimal: 1,200,000 bytes read as 1.2 MB.
    const QString size = sizeBytes < 0 ? Localizer::string(QStringLiteral("finderUploadUnknownSize"))
                                       : QLocale().formattedDataSize(sizeBytes, 1, QLocale::DataSizeSIFormat);
    return typeLabel.isEmpty() ? size : typeLabel + QStringLiteral(" \u00B7 ") + size;
}

QMimeType FinderUploadItem::mimeType(const QString& path)
{
    // By name and content, the file opened by its exact bytes.
    QFile file;
    if (!FileNameBytes::openForReading(file, path)) {
        // A file that cannot be opened still gets a type, judged by its name alone.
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
    return ScaledImageReader::read(file, QSize(thumbnailPixels, thumbnailPixels), allocationLimitMB).image;
}

QImage FinderUploadItem::typeIcon(const QString& path)
{
    return QFileIconProvider().icon(QFileInfo(path)).pixmap(iconPoints, iconPoints).toImage();
}
