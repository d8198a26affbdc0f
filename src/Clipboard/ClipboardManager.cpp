/*
 * Turns images, colours, files and text into lists of typed entries and hands each list to the
 * pasteboard in a single write. The image functions all end in the copyToClipboard overload that
 * takes raw bytes, which leaves out empty parts and refuses an empty list. The other functions
 * build their own entries and, apart from a text that is no colour, add the marker that keeps the
 * copy out of the text history.
 */
#include "Clipboard/ClipboardManager.h"

#include "Clipboard/ClipboardColorParser.h"
#include "Clipboard/PasteboardFileURLs.h"
#include "ImageOutput/EncodedClipboardImageOutput.h"
#include "ImageOutput/ImageHelpers.h"

namespace {

const QByteArray markerValue("1");

} // namespace

bool ClipboardManager::copyToClipboard(const EncodedClipboardImageOutput& imageOutput, Pasteboard& pasteboard)
{
    return copyToClipboard(imageOutput.primary.data, imageOutput.primary.pasteboardType,
        imageOutput.tiffData.value_or(QByteArray()), pasteboard);
}

bool ClipboardManager::copyToClipboard(const PointImage& image, Pasteboard& pasteboard)
{
    // A failed encoding becomes empty bytes, which the byte overload leaves out, so the TIFF can
    // still be written without the PNG and the other way round.
    const QByteArray png = ImageHelpers::pngDataPreservingBacking(image).value_or(QByteArray());
    QByteArray tiff;
    if (const auto representation = ImageHelpers::bitmapImageRepPreservingBacking(image)) {
        tiff = ImageHelpers::tiffRepresentation(*representation).value_or(QByteArray());
    }
    return copyToClipboard(png, PasteboardType::png, tiff, pasteboard);
}

bool ClipboardManager::copyToClipboard(const QByteArray& primaryData, const QString& primaryPasteboardType,
    const QByteArray& tiffData, Pasteboard& pasteboard)
{
    PasteboardContent content;
    if (!primaryData.isEmpty()) {
        content.emplace_back(primaryPasteboardType, primaryData);
    }
    if (!tiffData.isEmpty()) {
        content.emplace_back(PasteboardType::tiff, tiffData);
    }
    // Nothing to offer: keep what the user had rather than clearing it.
    if (content.empty()) {
        return false;
    }
    return pasteboard.write(content);
}

bool ClipboardManager::copyImageToClipboard(
    const QByteArray& pngData, const QByteArray& tiffData, Pasteboard& pasteboard)
{
    return copyToClipboard(pngData, PasteboardType::png, tiffData, pasteboard);
}

bool ClipboardManager::copyColorToClipboard(const QString& hex, Pasteboard& pasteboard)
{
    // " #a1b2c3" is written as "#A1B2C3" with the marker, while "red" goes out unchanged and
    // without it.
    if (const auto normalized = ClipboardColorParser::normalizedHex(hex)) {
        return pasteboard.write({ { PasteboardType::plainText, normalized->toUtf8() },
            { skipClipboardHistoryPasteboardType, markerValue } });
    }
    return pasteboard.write({ { PasteboardType::plainText, hex.toUtf8() } });
}

bool ClipboardManager::copyHistoryFilesToClipboard(const QList<QUrl>& fileURLs, Pasteboard& pasteboard)
{
    QList<QUrl> files;
    for (const QUrl& url : fileURLs) {
        // URLs that are not local are dropped silently: two files and a web link copy the two
        // files.
        if (url.isLocalFile()) {
            files.append(url);
        }
    }
    if (files.isEmpty()) {
        return false;
    }
    PasteboardContent content = PasteboardFileURLs::contentFor(files);
    // The marker has to travel in the same write as the files, because a second write would
    // replace them.
    content.emplace_back(skipClipboardHistoryPasteboardType, markerValue);
    return pasteboard.write(content);
}

bool ClipboardManager::copyTextSkippingHistory(const QString& text, Pasteboard& pasteboard)
{
    // Unlike the image functions, this one does not turn empty content away.
    return pasteboard.write(
        { { PasteboardType::plainText, text.toUtf8() }, { skipClipboardHistoryPasteboardType, markerValue } });
}
