#pragma once

#include "Platform/Pasteboard.h"

#include <QList>
#include <QUrl>

// File lists on the clipboard: text/uri-list, and the GNOME-style
// x-special/gnome-copied-files that some file managers offer instead.
namespace PasteboardFileURLs {

// The file URLs of a text/uri-list body, in order; other URLs and comments are dropped.
QList<QUrl> fromUriList(const QByteArray& bytes);
// The file URLs of an x-special/gnome-copied-files body ("copy" or "cut", then URIs).
QList<QUrl> fromGnomeCopiedFiles(const QByteArray& bytes);

// Whether the clipboard holds a file list (and not, say, a list of web links).
bool hasFileList(const Pasteboard& pasteboard);
// The file URLs on the clipboard, in order: the URI list, or when that gives
// none, the GNOME list.
QList<QUrl> read(const Pasteboard& pasteboard);

// The content that offers these files to other applications.
PasteboardContent contentFor(const QList<QUrl>& fileURLs);

} // namespace PasteboardFileURLs
