#pragma once

#include "Platform/Pasteboard.h"

#include <QList>
#include <QUrl>

#include <functional>
#include <optional>

class QObject;

// File lists on the clipboard: text/uri-list, and the GNOME-style
// x-special/gnome-copied-files that some file managers offer instead.
namespace PasteboardFileURLs {

// The most bytes of a list that are read: some 500,000 names.
inline constexpr qsizetype maxListBytes = 64 * 1024 * 1024;

// The file URLs of a text/uri-list body, in order; other URLs and comments are dropped.
QList<QUrl> fromUriList(const QByteArray& bytes);
// The file URLs of an x-special/gnome-copied-files body ("copy" or "cut", then URIs).
QList<QUrl> fromGnomeCopiedFiles(const QByteArray& bytes);

// What to read for the file list: both lists, each up to maxListBytes.
PasteboardRequest request();
struct FileList {
    QList<QUrl> urls;
    // False when only the start of the list came: the names it held whole.
    bool isComplete = true;
};
// The file URLs that were read, in order: the URI list, or when that gives
// none, the GNOME list. Nothing when the clipboard holds no file list (a
// list of web links, say).
std::optional<FileList> fileList(const PasteboardSnapshot& snapshot);
// The same for the handler on the main thread: a short list at once, a long
// one parsed off the main thread (unless the context is gone by then).
void fileListAsync(
    const PasteboardSnapshot& snapshot, QObject* context, std::function<void(const std::optional<FileList>&)> handler);
// The same of the clipboard's own content, read at once.
QList<QUrl> read(const Pasteboard& pasteboard);

// The content that offers these files to other applications.
PasteboardContent contentFor(const QList<QUrl>& fileURLs);

} // namespace PasteboardFileURLs
