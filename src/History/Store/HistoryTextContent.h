#pragma once

#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <mutex>
#include <optional>

class ExtendedAttributes;
class QObject;
class QThreadPool;

// Why saving an edited history text failed. Nothing was changed on disk.
class HistoryTextSaveError final : public std::exception {
public:
    enum class Reason { emptyText, textTooLong, entryMissing, writeFailed, attributesNotKept, replaceFailed };

    HistoryTextSaveError(Reason reason, int posixCode);
    Reason reason() const { return reason_; }
    int posixCode() const { return posixCode_; }
    // The localisation key of the message shown to the user.
    QString localizationKey() const;
    const char* what() const noexcept override;

private:
    Reason reason_;
    int posixCode_;
};

// The text of a clipboard-text entry, read from its file on demand and kept in
// one cache shared by every instance (keyed by the standardised path).
class HistoryTextContent {
public:
    static constexpr qsizetype maximumBytes = 1048576;

    HistoryTextContent(QUrl fileURL, ExtendedAttributes& attributes);

    const QUrl& fileURL() const { return fileURL_; }

    // The cached text; never touches the disk.
    std::optional<QString> loadedValue() const;
    // The text, read on this thread on a cache miss; unreadable reads as "".
    QString value() const;
    // Delivers the text on the main thread (at once when cached and called
    // there), unless the context is gone by then.
    void load(QObject* context, std::function<void(const QString&)> completion) const;
    // Fills the cache in the background.
    void preload() const;
    // Replaces the file's content, keeping its name and extended attributes.
    // Throws HistoryTextSaveError; the entry is unchanged after a failure.
    void save(const QString& text);

    static QThreadPool& loadQueue();
    // Empties the shared cache (tests and memory pressure).
    static void clearCache();

private:
    QString cacheKey() const;

    QUrl fileURL_;
    ExtendedAttributes* attributes_;
    mutable std::mutex lock_;
};
