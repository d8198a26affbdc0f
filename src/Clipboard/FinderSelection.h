#pragma once

#include "Platform/Pasteboard.h"

#include <QList>
#include <QUrl>

#include <functional>
#include <optional>

class QObject;

// The files the user picked in the file manager. No Linux desktop exposes its
// file manager's selection, so the files the user copied (the file list on the
// clipboard) stand for it.
namespace FinderSelection {

// The selected items as they were copied, in order, read without waiting for
// the program that copied them (of a list too long to read, its start). The
// handler gets them on the main thread, at once when they are at hand (see
// Pasteboard::read). No file is looked at: for a long list that is work for
// another thread (ClipboardImageSource::imageFiles).
void readSelectionURLs(const Pasteboard& pasteboard, QObject* context, std::function<void(QList<QUrl>)> handler);
// The selected items that are regular files, in order, read in the same way
// and looked at off the main thread.
void readFileURLs(const Pasteboard& pasteboard, QObject* context, std::function<void(QList<QUrl>)> handler);
// The selected items that are regular files, in order.
QList<QUrl> currentFileURLs(const Pasteboard& pasteboard = Pasteboard::general());
// The selected items that are image files, in order.
QList<QUrl> currentImageFileURLs(const Pasteboard& pasteboard = Pasteboard::general());
// The single selected item when it is an image file.
std::optional<QUrl> currentImageFileURL(const Pasteboard& pasteboard = Pasteboard::general());
// Does nothing: the selection is the user's clipboard, which is not ours to wipe.
void clearSelection();

} // namespace FinderSelection
