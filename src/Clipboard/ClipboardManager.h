#pragma once

#include "Platform/Pasteboard.h"
#include "Utilities/PointImage.h"

struct EncodedClipboardImageOutput;

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// Written with the value "1" beside the program's own text-like copies, so that
// the clipboard text history passes over them. Its presence is what counts.
inline const QString skipClipboardHistoryPasteboardType
    = QStringLiteral("local.morvek.vistel.skip-clipboard-text-history");

// Every write of the clipboard. Each write replaces the whole clipboard content
// in one step; a write that cannot be made leaves the previous content as it
// was and returns false. Main thread only.
struct ClipboardManager {
    // The encoded image of an edit: its primary bytes under their type, then the TIFF bytes when present.
    static bool copyToClipboard(
        const EncodedClipboardImageOutput& imageOutput, Pasteboard& pasteboard = Pasteboard::general());
    // PNG (keeping the point size), then TIFF of the image. An image that gives
    // neither leaves the clipboard as it was.
    static bool copyToClipboard(const PointImage& image, Pasteboard& pasteboard = Pasteboard::general());
    // Encoded bytes: the primary bytes under their type, then TIFF bytes when
    // given. Empty bytes are left out; with nothing left nothing is written.
    static bool copyToClipboard(const QByteArray& primaryData, const QString& primaryPasteboardType,
        const QByteArray& tiffData = {}, Pasteboard& pasteboard = Pasteboard::general());
    // PNG bytes (with their DPI), then TIFF bytes of the same image.
    static bool copyImageToClipboard(
        const QByteArray& pngData, const QByteArray& tiffData = {}, Pasteboard& pasteboard = Pasteboard::general());
    // A colour text is written normalised and marked; any other text as given, unmarked.
    static bool copyColorToClipboard(const QString& hex, Pasteboard& pasteboard = Pasteboard::general());
    // The files as a file list, marked. False for a list without a file URL.
    static bool copyHistoryFilesToClipboard(
        const QList<QUrl>& fileURLs, Pasteboard& pasteboard = Pasteboard::general());
    static bool copyTextSkippingHistory(const QString& text, Pasteboard& pasteboard = Pasteboard::general());
};
