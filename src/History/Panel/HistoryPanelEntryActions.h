#pragma once

#include "History/Store/HistoryEntry.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <vector>

class HistoryManager;
class Pasteboard;
class QObject;

// Puts history entries back on the clipboard. Each copy builds what it writes
// first and replaces the clipboard in one write, only when everything could
// be built; a failure leaves the clipboard as it was. Main thread only.
namespace HistoryPanelEntryActions {

struct Environment {
    Pasteboard* pasteboard = nullptr;
    HistoryManager* store = nullptr; // promotes copied entries
    std::function<void(const QString& message)> toast;
};

// One entry in the form of its kind; false for a file list (that copy
// finishes later) and for anything that could not be written.
bool copy(const HistoryEntry& entry, const Environment& environment);
// The image entries among the given ones, as file URLs.
bool copyImages(const std::vector<HistoryEntry>& entries, const Environment& environment);
// The source files of the entries, resolved off the main thread; the
// completion runs once, on the main thread, unless the context is gone.
void copyFiles(const std::vector<HistoryEntry>& entries, const Environment& environment, QObject* context,
    std::function<void(bool)> completion);
// The cloud link, plain or as a Markdown image.
bool copyCloudURL(const QUrl& url, bool asMarkdown, const Environment& environment);
// The Markdown form of a link: "![](" + link + ")", with "(", ")" and spaces
// percent-encoded so that the link cannot end the image early.
QString markdownImage(const QUrl& url);

} // namespace HistoryPanelEntryActions
