/*
 * Finds the one image the clipboard offers, as a file or as bytes, and decodes it. There are two
 * ways to a PendingImage: pendingImage asks the pasteboard directly, while readImages requests a
 * bounded snapshot and answers through a handler. Both leave the choice to pendingOf, where image
 * files take precedence over image data. Decoding is a separate step that needs only the
 * PendingImage and no longer the pasteboard, which is why decodeAsync can run it in the
 * background.
 */
#include "Clipboard/ClipboardImageSource.h"

#include "Clipboard/PasteboardFileURLs.h"
#include "ImageOutput/UntrustedImageInput.h"
#include "Platform/BackgroundDelivery.h"
#include "Platform/FileNameBytes.h"

#include <QMimeDatabase>

#include <algorithm>
#include <iterator>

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
    // Some image formats are registered under a name outside "image/" and only inherit from an
    // image type, so the parents count too.
    const QStringList ancestors = type.allAncestors();
    return std::any_of(ancestors.begin(), ancestors.end(),
        [](const QString& name) { return name.startsWith(QLatin1String("image/")); });
}

QList<QUrl> ClipboardImageSource::imageFiles(const QList<QUrl>& fileURLs)
{
    QList<QUrl> result;
    std::copy_if(fileURLs.begin(), fileURLs.end(), std::back_inserter(result), isImageFile);
    return result;
}

QList<QUrl> ClipboardImageSource::currentImageFileURLs(const Pasteboard& pasteboard)
{
    return imageFiles(PasteboardFileURLs::read(pasteboard));
}

namespace {

// The clipboard's image files, else its image data in the order tried.
ClipboardImageSource::PendingImage pendingOf(const QList<QUrl>& files, QList<QByteArray> data)
{
    ClipboardImageSource::PendingImage pending;
    // Several files: which image was meant is unclear.
    if (!files.isEmpty()) {
        if (files.size() == 1) {
            pending.file = FileNameBytes::localPath(files.front());
        }
        // Image data offered beside image files is dropped here, even when several files leave the
        // result empty.
        return pending;
    }
    pending.data = std::move(data);
    return pending;
}

} // namespace

ClipboardImageSource::PendingImage ClipboardImageSource::pendingImage(const Pasteboard& pasteboard)
{
    const QList<QUrl> files = currentImageFileURLs(pasteboard);
    QList<QByteArray> data;
    const QStringList offered = pasteboard.types();
    for (const QString& type : bitmapPasteboardTypes) {
        // With image files present pendingOf would discard the data, so none is fetched.
        if (!files.isEmpty() || !offered.contains(type)) {
            continue;
        }
        if (auto bytes = pasteboard.data(type)) {
            data << std::move(*bytes);
        }
    }
    return pendingOf(files, std::move(data));
}

void ClipboardImageSource::readImages(
    const Pasteboard& pasteboard, Reading reading, QObject* context, std::function<void(Images)> handler)
{
    std::vector<PasteboardRequest::Wanted> wanted { { PasteboardType::uriList, PasteboardFileURLs::maxListBytes },
        { PasteboardType::gnomeCopiedFiles, PasteboardFileURLs::maxListBytes } };
    if (reading == Reading::filesAndData) {
        for (const QString& type : bitmapPasteboardTypes) {
            // The extra byte makes an oversized image visible: cut at exactly maxFileBytes, it
            // would pass the size check in exceedsLimits.
            wanted.push_back({ type, UntrustedImageInput::maxFileBytes + 1 });
        }
    }
    pasteboard.read(PasteboardRequest::of(std::move(wanted), imageReadTimeoutMs), context,
        [context, handler = std::move(handler)](const PasteboardSnapshot& snapshot) {
            QList<QByteArray> data;
            for (const QString& type : bitmapPasteboardTypes) {
                if (const PasteboardSnapshot::Data* bytes = snapshot.find(type); bytes && !bytes->bytes.isEmpty()) {
                    data << bytes->bytes;
                }
            }
            // Without a file list there are no names to look at, so the handler is called right
            // here and the trip to the background is saved.
            if (!snapshot.offers(PasteboardType::uriList) && !snapshot.offers(PasteboardType::gnomeCopiedFiles)) {
                handler({ {}, pendingOf({}, std::move(data)) });
                return;
            }
            // The names are parsed and looked at off the main thread.
            BackgroundDelivery::run<Images>(
                context,
                [snapshot, data] {
                    const auto list = PasteboardFileURLs::fileList(snapshot);
                    // A list that was offered may still not parse. It then counts as no files, and
                    // pendingOf falls back to the image data.
                    QList<QUrl> files = list ? imageFiles(list->urls) : QList<QUrl>();
                    // This must come before the return, which moves the files out.
                    PendingImage pending = pendingOf(files, data);
                    return Images { std::move(files), std::move(pending) };
                },
                handler);
        });
}

void ClipboardImageSource::readPendingImage(
    const Pasteboard& pasteboard, QObject* context, std::function<void(PendingImage)> handler)
{
    readImages(pasteboard, Reading::filesAndData, context,
        [handler = std::move(handler)](Images images) { handler(std::move(images.pending)); });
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
    // The product is taken in 64 bits, since a header may declare any size: 70000 by 70000 is 4.9
    // billion pixels, more than an int holds.
    return declared.isValid() && qint64(declared.width()) * declared.height() > UntrustedImageInput::maxPixelCount;
}

} // namespace

ClipboardImageSource::DecodedImage ClipboardImageSource::PendingImage::decode() const
{
    DecodedImage decoded;
    if (file) {
        const auto bytes = UntrustedImageInput::readRegularFile(*file);
        if (!bytes) {
            // There are no bytes to examine after a failed read, so the file's size alone tells
            // whether it was too large or failed for another reason.
            decoded.tooLarge = UntrustedImageInput::fileSize(*file) > UntrustedImageInput::maxFileBytes;
            return decoded;
        }
        decoded.image = UntrustedImageInput::decodeImage(*bytes);
        // Size is only considered once decoding has failed, so tooLarge is never set together with
        // an image.
        decoded.tooLarge = !decoded.image && exceedsLimits(*bytes);
        return decoded;
    }
    for (const QByteArray& bytes : data) {
        // The first entry that decodes wins and wipes a tooLarge left by an earlier one: an
        // oversized PNG followed by a usable TIFF gives the TIFF's image and no refusal.
        if ((decoded.image = UntrustedImageInput::decodeImage(bytes))) {
            decoded.tooLarge = false;
            return decoded;
        }
        // If nothing decodes, a single entry over the limits is enough to report the image as too
        // large.
        decoded.tooLarge = decoded.tooLarge || exceedsLimits(bytes);
    }
    return decoded;
}

void ClipboardImageSource::decodeAsync(
    PendingImage pending, QObject* context, std::function<void(DecodedImage)> handler)
{
    // The pending image moves into the task, so the task does not depend on the caller's copy.
    BackgroundDelivery::run<DecodedImage>(
        context, [pending = std::move(pending)] { return pending.decode(); }, std::move(handler));
}

std::optional<PointImage> ClipboardImageSource::currentImage(const Pasteboard& pasteboard)
{
    // Reads and decodes on the calling thread, which waits for both.
    return pendingImage(pasteboard).decode().image;
}
