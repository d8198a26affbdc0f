#include "Clipboard/ClipboardImageSource.h"

#include "Clipboard/PasteboardFileURLs.h"
#include "ImageOutput/UntrustedImageInput.h"
#include "Platform/BackgroundDelivery.h"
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

namespace {

// Too many bytes, or a header declaring too many pixels: told apart from
// bytes that are no image, so the refusal can say why.
bool exceedsLimits(const QByteArray& bytes)
{
    if (bytes.size() > UntrustedImageInput::maxFileBytes) {
        return true;
    }
    const QSize declared = UntrustedImageInput::declaredSize(bytes);
    return declared.isValid() && qint64(declared.width()) * declared.height() > UntrustedImageInput::maxPixelCount;
}

} // namespace

ClipboardImageSource::DecodedImage ClipboardImageSource::PendingImage::decode() const
{
    DecodedImage decoded;
    if (file) {
        const auto bytes = UntrustedImageInput::readRegularFile(*file);
        if (!bytes) {
            decoded.tooLarge = UntrustedImageInput::fileSize(*file) > UntrustedImageInput::maxFileBytes;
            return decoded;
        }
        decoded.image = UntrustedImageInput::decodeImage(*bytes);
        decoded.tooLarge = !decoded.image && exceedsLimits(*bytes);
        return decoded;
    }
    for (const QByteArray& bytes : data) {
        if ((decoded.image = UntrustedImageInput::decodeImage(bytes))) {
            decoded.tooLarge = false;
            return decoded;
        }
        decoded.tooLarge = decoded.tooLarge || exceedsLimits(bytes);
    }
    return decoded;
}

void ClipboardImageSource::decodeAsync(
    PendingImage pending, QObject* context, std::function<void(DecodedImage)> handler)
{
    BackgroundDelivery::run<DecodedImage>(
        context, [pending = std::move(pending)] { return pending.decode(); }, std::move(handler));
}

std::optional<PointImage> ClipboardImageSource::currentImage(const Pasteboard& pasteboard)
{
    return pendingImage(pasteboard).decode().image;
}
