#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

// Where the clipboard text history monitor records what it sees; the
// application hands in the history store's operations.
struct ClipboardHistorySink {
    std::function<void(const QString& text)> addText;
    std::function<void(const QString& hex)> addColor;
    std::function<void(const QList<QUrl>& fileURLs)> addFileReferences;
    // The most bytes of UTF-8 a text entry may hold: a longer copied text is
    // passed over, and no more than that is read of it.
    qsizetype maxTextBytes = 1024 * 1024;
};

// The two settings the monitor follows, read at each use.
struct ClipboardHistorySettings {
    std::function<bool()> clipboardTextCacheEnabled;
    std::function<bool()> historyCacheEnabled;

    // The user's settings.
    static ClipboardHistorySettings fromDefaults();
};
