#include "Clipboard/ClipboardImageSource.h"

#include "Clipboard/PasteboardFileURLs.h"
#include "ImageOutput/UntrustedImageInput.h"
#include "Platform/FileNameBytes.h"

#include <QMimeDatabase>

#include <algorithm>

bool ClipboardImageSource::isImageFile(const QUrl& fileURL)
{
    if (!fileURL.isLocalFile()) {
        return false;
    }
    const QString path = FileNameBytes::localPath(fileURL);
    if (!UntrustedImageInput::isRegularFile(path)) {
        return false;
    }
    // By name, as a file manager would show it: the content is only read later, with limits.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (type.name().startsWith(QLatin1String("image/"))) {
        return true;
    }
    const QStringList ancestors = type.allAncestors();
    return std::any_of(ancestors.begin(), ancestors.end(),
        [](const QString& name) { return name.startsWith(QLatin1String("image/")); });
}

QList<QUrl> ClipboardImageSource::currentImageFileURLs(const Pasteboard& pasteboard)
{
    QList<QUrl> result;
    for (const QUrl& url : PasteboardFileURLs::read(pasteboard)) {
        if (isImageFile(url)) {
            result.append(url);
        }
    }
    return result;
}

ClipboardImageSource::PendingImage ClipboardImageSource::pendingImage(const Pasteboard& pasteboard)
{
    PendingImage pending;
    const QList<QUrl> files = currentImageFileURLs(pasteboard);
    // Several files: which image was meant is unclear.
    if (!files.isEmpty()) {
        if (files.size() == 1) {
            pending.file = FileNameBytes::localPath(files.front());
        }
        return pending;
    }
    const QStringList offered = pasteboard.types();
    for (const QString& type : bitmapPasteboardTypes) {
        if (!offered.contains(type)) {
            continue;
        }
        if (auto bytes = pasteboard.data(type)) {
            pending.data << std::move(*bytes);
        }
    }
    return pending;
}

std::optional<PointImage> ClipboardImageSource::PendingImage::decode() const
{
    if (file) {
        const auto bytes = UntrustedImageInput::readRegularFile(*file);
        return bytes ? UntrustedImageInput::decodeImage(*bytes) : std::nullopt;
    }
    for (const QByteArray& bytes : data) {
        if (auto image = UntrustedImageInput::decodeImage(bytes)) {
            return image;
        }
    }
    return std::nullopt;
}

std::optional<PointImage> ClipboardImageSource::currentImage(const Pasteboard& pasteboard)
{
    return pendingImage(pasteboard).decode();
}
