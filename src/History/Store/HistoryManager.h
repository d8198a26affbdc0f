#pragma once

#include "History/Store/HistoryCopiedEntryPromotions.h"
#include "History/Store/HistoryCopyPromotionPolicy.h"
#include "History/Store/HistoryEntry.h"
#include "History/Store/HistoryFolderScan.h"
#include "History/Store/HistorySettings.h"
#include "History/Store/HistoryStoreQueue.h"

#include "Platform/MainThread.h"
#include "Platform/NotificationCenter.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class ExtendedAttributes;
class HistorySettings;
class HistoryTextDigestCache;
class QObject;
class Trash;
struct PointImage;

// The capture history: one folder of plain files, one file per entry, with
// the favourite mark and upload link as extended attributes. Writes, prunes
// and deletions run on the store's serial queue; listing runs on the caller's
// thread under the store's lock and is cached until the next change.
class HistoryManager {
public:
    // Settings, attributes and the centre are required; the clock defaults to the system's.
    struct Environment {
        QString directoryPath;
        std::shared_ptr<HistorySettings> settings;
        ExtendedAttributes* attributes = nullptr;
        Trash* trash = nullptr; // where deleted recordings of the recording folders go
        NotificationCenter* center = nullptr;
        std::function<HistoryDate()> clock;
    };

    // notRemoved counts the files that could not be deleted or put in a trash
    // (a recording on a volume without a usable trash): they stay listed.
    using RemovalCompletion = std::function<void(int removed, int keptFavorites, int notRemoved)>;

    // The most bytes of UTF-8 a text entry holds; a longer text is not kept.
    static constexpr qint64 maximumTextEntryBytes = 1048576;

    static inline const QString favoriteAttribute = QStringLiteral("com.vistel.favorite");
    static inline const QString cloudURLAttribute = QStringLiteral("com.vistel.cloudURL");
    static inline const QString promotionsFileName = QStringLiteral(".copied-entry-promotions.plist");
    static const QSet<QString>& mediaExtensions();
    static const QSet<QString>& textExtensions();
    static const QSet<QString>& historyExtensions();
    static const QSet<QString>& recordingExtensions();

    explicit HistoryManager(Environment environment);
    ~HistoryManager();
    HistoryManager(const HistoryManager&) = delete;
    HistoryManager& operator=(const HistoryManager&) = delete;

    // The store of this process, over $XDG_DATA_HOME/vistel/History, made
    // once by the composition root, which owns it: shared() answers until the
    // returned store is destroyed.
    static std::unique_ptr<HistoryManager> makeShared(Environment environment);
    static HistoryManager& shared();
    static bool hasShared();
    static QString defaultDirectoryPath();

    QUrl cacheDirectoryURL() const;
    const QString& directoryPath() const { return directoryPath_; }

    // Adding (each returns at once; the write happens on the store's queue).
    void add(
        const PointImage& image, const std::optional<QUrl>& cloudURL, const std::optional<QByteArray>& originalPNGData);
    void addFile(const QUrl& url);
    void addColor(const QString& hex);
    void addText(const QString& text);
    void addFileReferences(const QList<QUrl>& urls);

    // Listing.
    std::vector<HistoryEntry> entries();
    int entryCount();
    std::vector<HistoryEntry> imageEntries();
    // The whole history in display order (promotions applied).
    std::vector<HistoryEntry> displayEntries();

    // Removing and clearing; completions run on the main thread after
    // historyDidUpdate was posted.
    void remove(const std::vector<HistoryEntry>& entries, RemovalCompletion completion = {});
    void clearAll(RemovalCompletion completion = {});
    bool hasFavoriteEntries() const;

    // An entry's file was rewritten in place (an edited text): the listing is
    // read afresh and historyDidUpdate posted, after the work queued so far.
    void entryContentDidChange();

    // Promote-on-copy.
    void promoteCopiedEntryIfNeeded(const HistoryEntry& entry);
    HistoryPromotionMap copiedEntryPromotionSnapshot(const std::vector<HistoryEntry>& entries);
    // The promotions file's content as a map; empty for anything malformed.
    static HistoryPromotionMap decodeCopiedEntryPromotions(const QByteArray& bytes);

    // Favourites; safe on any thread. Without attributes, the shared store's are used.
    static bool setFavorite(bool favorite, const QUrl& url);
    static bool setFavorite(bool favorite, const QUrl& url, ExtendedAttributes& attributes);
    static bool isFavorite(const QUrl& url);
    static bool isFavorite(const QUrl& url, const ExtendedAttributes& attributes);

    // Waits for the work queued so far (tests and benchmarks).
    void waitUntilIdle();
    // The same for at most `limit`; false when work was still left then.
    bool waitUntilIdle(std::chrono::milliseconds limit);
    const HistoryTextDigestCache& textDigests() const { return *textDigests_; }

private:
    struct Removal {
        std::vector<QString> removed;
        std::vector<QString> kept; // favourites
        std::vector<QString> failed;
    };

    void start();
    void unshare();
    void observeSettings();
    void publishChange();
    void invalidateCache();
    void postUpdate(RemovalCompletion completion = {}, const Removal& removal = {});
    QString nextName(const QString& extension, int attempt) const;

    using Setting = HistorySettings::Setting;
    // Whether the flag is off as the user stored it, not for want of a
    // readable value: only then are its kinds deleted.
    bool isKnownOff(Setting setting) const;
    int pruneToLimits();
    int pruneMedia();
    int pruneTexts();
    int pruneFileReferences();
    Removal removeUnfavorited(const std::vector<QString>& paths);
    Removal removeStoredHistoryEntries(const QSet<QString>& extensions);
    bool deleteFile(const QString& path);
    void persistCopiedEntryPromotions(const HistoryPromotionMap& map);

    void runFileReferenceCapture(const QList<QUrl>& urls, quint64 generation, HistoryDate captureDate);
    void storeFileReferences(const QByteArray& json, const QSet<QString>& paths, HistoryDate captureDate);

    QString directoryPath_;
    std::shared_ptr<HistorySettings> settings_;
    ExtendedAttributes* attributes_;
    Trash* trash_;
    NotificationCenter* center_;
    std::function<HistoryDate()> clock_;
    std::unique_ptr<QObject> mainContext_;
    MainThread::Delivery mainDelivery_;
    std::unique_ptr<HistoryTextDigestCache> textDigests_;
    HistoryFolderScan scan_;
    HistoryCopiedEntryPromotions promotions_;

    // Guards the cached listing and the file-list generation.
    std::mutex entriesCacheLock_;
    std::optional<std::vector<HistoryEntry>> cachedEntries_;
    std::optional<int> cachedEntryCount_;
    quint64 fileReferenceGeneration_ = 0;

    std::vector<std::unique_ptr<NotificationCenter::ObserverToken>> observers_;
    // Last, so that it is destroyed (and drained) first.
    HistoryStoreQueue queue_;
};
