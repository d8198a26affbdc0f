/*
 * Deletes stored history files that fall outside their limits. Each prune lists one family of
 * files by extension, newest first and without favourites, collects the paths to drop, and deletes
 * them only after the whole list has been judged. Media and file references are judged by position
 * alone. Texts also pass size, duplicate and total-size tests, helped by a digest cache whose
 * mutex is held for the entire pass.
 */
#include "History/Store/HistoryRetentionPolicy.h"

#include "History/Store/HistoryFileSystem.h"
#include "History/Store/HistoryManager.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <mutex>
#include <vector>

// Each item pairs a digest with the file state it was computed from. The maps are keyed by path,
// and pruneText reads and replaces them under the mutex.
struct HistoryTextDigestCache::Data {
    struct Item {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 changeTimeNs = 0;
        HistoryDate modificationDate;
        QByteArray digest;
    };
    std::mutex mutex;
    QHash<QString, Item> items;
    // Counts read attempts, so a read that fails is included.
    qint64 reads = 0;
};

HistoryTextDigestCache::HistoryTextDigestCache()
    : data_(std::make_unique<Data>())
{
}

// Defined here because the unique_ptr needs the complete Data type to destroy it.
HistoryTextDigestCache::~HistoryTextDigestCache() = default;

qint64 HistoryTextDigestCache::fileReads() const
{
    std::lock_guard guard(data_->mutex);
    return data_->reads;
}

namespace {

struct StoredFile {
    HistoryFileSystem::ListedFile file;
    QString sortName;
};

// Candidates of one family, favourites excluded, newest first.
std::vector<StoredFile> storedFiles(
    const QString& directory, const QSet<QString>& extensions, const ExtendedAttributes& attributes)
{
    std::vector<StoredFile> result;
    for (auto& file : HistoryFileSystem::listFolder(directory)) {
        // The part after the last dot decides, in lower case: "a.b.PNG" counts as png, and a name
        // without a dot is skipped.
        const qsizetype dot = file.name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || !extensions.contains(file.name.mid(dot + 1).toLower())) {
            continue;
        }
        if (file.attributesKnown && !file.isRegular) {
            continue; // a folder or a link with a matching name
        }
        // With size 0 such a file falls below the one-byte minimum in pruneText, while
        // pruneByCount judges it by its place in the order.
        if (!file.attributesKnown) {
            file.modificationDate = historyDistantPast();
            file.size = 0;
        }
        if (HistoryManager::isFavorite(QUrl::fromLocalFile(file.path), attributes)) {
            continue;
        }
        StoredFile stored { std::move(file), {} };
        // Read from stored.file, since file has just been moved from. Normalising makes composed
        // and decomposed spellings of a name compare equal.
        stored.sortName = stored.file.name.normalized(QString::NormalizationForm_C);
        result.push_back(std::move(stored));
    }
    // Equal dates fall back to the name in descending order, so the outcome does not hang on
    // listing order: of a.png and b.png with one date and a limit of 1, b.png stays.
    std::stable_sort(result.begin(), result.end(), [](const StoredFile& a, const StoredFile& b) {
        if (a.file.modificationDate != b.file.modificationDate) {
            return a.file.modificationDate > b.file.modificationDate;
        }
        return a.sortName > b.sortName;
    });
    return result;
}

// A file that cannot be removed is left out of the count and does not stop the rest.
int removeAll(const std::vector<QString>& paths)
{
    int removed = 0;
    for (const QString& path : paths) {
        if (HistoryFileSystem::removeRegularFile(path)) {
            ++removed;
        }
    }
    return removed;
}

int pruneByCount(
    const QString& directory, const QSet<QString>& extensions, int limit, const ExtendedAttributes& attributes)
{
    const auto candidates = storedFiles(directory, extensions, attributes);
    // Clamped before the cast, because a negative limit would turn into a huge size_t and keep
    // everything. With a limit of 3 and five candidates, indexes 3 and 4 are deleted.
    const size_t keep = size_t(std::max(limit, 0));
    std::vector<QString> doomed;
    for (size_t i = keep; i < candidates.size(); ++i) {
        doomed.push_back(candidates[i].file.path);
    }
    return removeAll(doomed);
}

} // namespace

int HistoryRetentionPolicy::pruneMedia(const QString& directory, int limit, const ExtendedAttributes& attributes)
{
    return pruneByCount(directory, mediaExtensions, limit, attributes);
}

int HistoryRetentionPolicy::pruneFileReferences(
    const QString& directory, int limit, const ExtendedAttributes& attributes)
{
    static const QSet<QString> extensions { QStringLiteral("fileref") };
    return pruneByCount(directory, extensions, limit, attributes);
}

int HistoryRetentionPolicy::pruneText(const QString& directory, int limit, qint64 maximumEntryBytes,
    qint64 maximumTotalBytes, const ExtendedAttributes& attributes, HistoryTextDigestCache* digests)
{
    static const QSet<QString> extensions { QStringLiteral("txt") };
    limit = std::max(limit, 0);
    maximumEntryBytes = std::max<qint64>(maximumEntryBytes, 0);
    maximumTotalBytes = std::max<qint64>(maximumTotalBytes, 0);
    const auto candidates = storedFiles(directory, extensions, attributes);

    // Without a cache every text of acceptable size is read and hashed on each call.
    HistoryTextDigestCache::Data* cache = digests ? digests->data_.get() : nullptr;
    std::unique_lock<std::mutex> cacheLock;
    if (cache) {
        cacheLock = std::unique_lock(cache->mutex);
    }
    QHash<QString, HistoryTextDigestCache::Data::Item> seenNow;

    // Kept texts by digest; equal digests are confirmed on the whole bytes.
    QHash<QByteArray, std::vector<QString>> keptByDigest;
    int keptCount = 0;
    qint64 keptBytes = 0;
    std::vector<QString> doomed;

    const auto readBytes = [&](const QString& path) {
        if (cache) {
            ++cache->reads;
        }
        return HistoryFileSystem::readFile(path);
    };

    for (const StoredFile& candidate : candidates) {
        const auto& file = candidate.file;
        // Testing the listed size first spares reading a file that would be dropped anyway.
        if (file.size < 1 || file.size > maximumEntryBytes) {
            doomed.push_back(file.path);
            continue;
        }
        QByteArray digest;
        std::optional<QByteArray> bytes;
        qint64 length = file.size;
        const auto cached = cache ? cache->items.constFind(file.path) : decltype(cache->items.constFind(file.path))();
        // All five values must match; a single difference means the file is read and hashed again.
        if (cache && cached != cache->items.constEnd() && cached->device == file.device && cached->inode == file.inode
            && cached->size == file.size && cached->changeTimeNs == file.changeTimeNs
            && cached->modificationDate == file.modificationDate) {
            digest = cached->digest;
        } else {
            bytes = readBytes(file.path);
            // The file may have changed since it was listed, so the size bounds are tested again
            // on the bytes actually read.
            if (!bytes || bytes->isEmpty() || bytes->size() > maximumEntryBytes) {
                doomed.push_back(file.path);
                continue;
            }
            length = bytes->size();
            digest = QCryptographicHash::hash(*bytes, QCryptographicHash::Sha256);
        }
        seenNow.insert(
            file.path, { file.device, file.inode, length, file.changeTimeNs, file.modificationDate, digest });

        bool duplicate = false;
        // A digest taken from the cache comes without bytes, so they are read only now that a kept
        // text shares it. If either read fails, the text is not treated as a duplicate and goes on
        // to the limits.
        if (const auto sameDigest = keptByDigest.constFind(digest); sameDigest != keptByDigest.constEnd()) {
            if (!bytes) {
                bytes = readBytes(file.path);
            }
            for (const QString& keptPath : *sameDigest) {
                const auto keptBytesRead = readBytes(keptPath);
                if (bytes && keptBytesRead && *keptBytesRead == *bytes) {
                    duplicate = true;
                    break;
                }
            }
        }
        // A text that does not fit is passed over, and older, smaller ones may still fit. With a
        // total of 100 and sizes 60, 50 and 30, the 50 is dropped (110) and the 30 is kept (90).
        if (duplicate || keptCount >= limit || keptBytes + length > maximumTotalBytes) {
            doomed.push_back(file.path);
            continue;
        }
        // Only kept texts are registered, so a dropped text never makes another count as its
        // duplicate, and the newest kept copy is the one that survives.
        keptByDigest[digest].push_back(file.path);
        keptBytes += length;
        ++keptCount;
    }
    if (cache) {
        // Only files that still exist are remembered.
        cache->items = std::move(seenNow);
        // The map now holds this pass's files alone, so a cache shared between folders would
        // forget one while pruning the other. Doomed paths go too, even if their deletion then
        // fails.
        for (const QString& path : doomed) {
            cache->items.remove(path);
        }
    }
    return removeAll(doomed);
}
