/*
 * Puts images, colours, files and text on a given pasteboard by building a list of type and data
 * pairs and writing it in one call. Copies that should not come back as new history entries carry
 * an extra marker type beside their real content.
 */
#include "Capture/Clipboard/ClipboardManager.h"

#include "Capture/Clipboard/ClipboardColorParser.h"
#include "Capture/Clipboard/PasteboardFileURLs.h"

namespace {

const QByteArray markerValue("1");

} // namespace

// The primary form goes first and the TIFF second; an empty one is left out, so either can stand
// alone. The result is that of the pasteboard write.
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

// A colour that can be normalised is written in that form with the history marker. Other text goes
// out unchanged and without the marker.
bool ClipboardManager::copyColorToClipboard(const QString& hex, Pasteboard& pasteboard)
{
    if (const auto normalized = ClipboardColorParser::normalizedHex(hex)) {
        return pasteboard.write({ { PasteboardType::plainText, normalized->toUtf8() },
            { skipClipboardHistoryPasteboardType, markerValue } });
    }
    return pasteboard.write({ { PasteboardType::plainText, hex.toUtf8() } });
}

// URLs that are not local files are dropped, and if none remain the pasteboard keeps its content
// and the result is false.
bool ClipboardManager::copyHistoryFilesToClipboard(const QList<QUrl>& fileURLs, Pasteboard& pasteboard)
{
    QList<QUrl> files;
    for (const QUrl& url : fileURLs) {
        if (url.isLocalFile()) {
            files.append(url);
        }
    }
    if (files.isEmpty()) {
        return false;
    }
    PasteboardContent content = PasteboardFileURLs::contentFor(files);
    content.emplace_back(skipClipboardHistoryPasteboardType, markerValue);
    return pasteboard.write(content);
}

bool ClipboardManager::copyTextSkippingHistory(const QString& text, Pasteboard& pasteboard)
{
    return pasteboard.write(
        { { PasteboardType::plainText, text.toUtf8() }, { skipClipboardHistoryPasteboardType, markerValue } });
}
