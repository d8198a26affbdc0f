#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <memory>

class ExtendedAttributes;

// Digests of stored texts, so that finding identical texts does not read
// every stored text again after each addition. Entries are checked against
// the file's inode, size and change time before they are trusted.
class HistoryTextDigestCache {
public:
    HistoryTextDigestCache();
    ~HistoryTextDigestCache();
    HistoryTextDigestCache(const HistoryTextDigestCache&) = delete;
    HistoryTextDigestCache& operator=(const HistoryTextDigestCache&) = delete;

    // How many files were read by the prunes that used this cache (tests).
    qint64 fileReads() const;

private:
    friend struct HistoryRetentionPolicy;
    struct Data;
    std::unique_ptr<Data> data_;
};

// Keeps the history folder within its limits. Favourites are never deleted
// and never count toward a limit.
struct HistoryRetentionPolicy {
    static inline const QSet<QString> mediaExtensions { QStringLiteral("png"), QStringLiteral("gif"),
        QStringLiteral("mp4"), QStringLiteral("color") };

    // Deletes the non-favourite png, gif, mp4 and color files beyond the newest `limit`.
    static int pruneMedia(const QString& directory, int limit, const ExtendedAttributes& attributes);
    // Texts: by size per text, identical content, count and total size.
    static int pruneText(const QString& directory, int limit, qint64 maximumEntryBytes, qint64 maximumTotalBytes,
        const ExtendedAttributes& attributes, HistoryTextDigestCache* digests = nullptr);
    static int pruneFileReferences(const QString& directory, int limit, const ExtendedAttributes& attributes);
};
