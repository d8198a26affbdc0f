/*
 * Stores images, recordings, colours, texts and lists of copied files as files in one folder, and
 * lists, prunes and removes them. The add methods test the matching switch on the caller's thread
 * and leave the writing to queue_, where the switch is tested again before the file is written,
 * the limits applied and the change published. File lists first pass through a separate capture
 * queue. Listing fills a cache under entriesCacheLock_, which publishChange empties before
 * listeners are told. Favourites are marked by an extended attribute on the file, and the removals
 * here keep them.
 */
#include "History/Store/HistoryManager.h"

#include "History/Store/HistoryExtensions.h"
#include "History/Store/HistoryFileReferences.h"
#include "History/Store/HistoryFileSystem.h"
#include "History/Store/HistoryOperationQueue.h"
#include "History/Store/HistoryRetentionPolicy.h"
#include "History/Store/HistorySettings.h"
#include "History/Store/HistoryTextContent.h"
#include "Platform/ExtendedAttributes.h"
#include "Platform/Trash.h"
#include "Platform/UsageChecks.h"
#include "Utilities/NotificationNames.h"
#include "ImageOutput/ImageHelpers.h"
#include "Utilities/PointImage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QObject>
#include <QThread>
#include <QUuid>

#include <future>

namespace {

// 20 * 1024 * 1024 bytes, given to the text pruning beside the bound on a single text.
constexpr qint64 maximumTextTotalBytes = 20971520;

// Reports a null service by name while the manager is being constructed. The trash is not passed
// through it, because deleteFile copes with a null trash_.
template <typename Service> Service& required(Service* service, const char* what)
{
    if (!service) {
        UsageChecks::fail(std::string("HistoryManager made without ") + what);
    }
    return *service;
}

} // namespace

const QSet<QString>& HistoryManager::mediaExtensions()
{
    return HistoryExtensions::media();
}

const QSet<QString>& HistoryManager::textExtensions()
{
    return HistoryExtensions::text();
}

const QSet<QString>& HistoryManager::historyExtensions()
{
    return HistoryExtensions::history();
}

const QSet<QString>& HistoryManager::recordingExtensions()
{
    return HistoryExtensions::recording();
}

// scan_ and promotions_ are built from directoryPath_, settings_ and attributes_, so those must be
// declared before them: members are initialised in the order of declaration, whatever the order
// written here.
HistoryManager::HistoryManager(Environment environment)
    : directoryPath_(HistoryFileSystem::standardizedPath(environment.directoryPath))
    , settings_(std::move(environment.settings))
    , attributes_(&required(environment.attributes, "extended attributes"))
    , trash_(environment.trash)
    , center_(&required(environment.center, "a notification centre"))
    , clock_(environment.clock ? std::move(environment.clock) : [] { return HistoryClock::now(); })
    , mainContext_(std::make_unique<QObject>())
    , mainDelivery_(mainContext_.get())
    , textDigests_(std::make_unique<HistoryTextDigestCache>())
    , scan_(directoryPath_, required(settings_.get(), "settings"), *attributes_)
    , promotions_(directoryPath_, promotionsFileName)
    , queue_(QStringLiteral("vistel.history"))
{
    // A QObject belongs to the thread that creates it. When the manager is made on a worker, the
    // context is moved to the application's thread so that deliveries tied to it run there.
    if (QCoreApplication::instance() && mainContext_->thread() != QCoreApplication::instance()->thread()) {
        mainContext_->moveToThread(QCoreApplication::instance()->thread());
    }
    // Comes last, since it queues work that uses the other members.
    start();
}

HistoryManager::~HistoryManager()
{
    // Work still queued is dropped; the member queue, destroyed first, waits
    // for the work in progress while everything it uses is still here.
    queue_.stop();
    unshare();
    observers_.clear();
}

QUrl HistoryManager::cacheDirectoryURL() const
{
    // Made on each call, as the folder may have been deleted since the start.
    HistoryFileSystem::makePrivateFolder(directoryPath_);
    return QUrl::fromLocalFile(directoryPath_);
}

void HistoryManager::start()
{
    if (HistoryFileSystem::isLinkedFolder(directoryPath_)) {
        // Pruning through it would delete the user's own files where it leads.
        qWarning("vistel: the history folder %s is a symbolic link; no history is kept there and nothing in it is "
                 "removed until it is a real folder",
            qUtf8Printable(directoryPath_));
    }
    HistoryFileSystem::makePrivateFolder(directoryPath_);
    observeSettings();
    // Runs on the constructing thread, before the first prune is queued. isKnownOff matters here:
    // a switch that cannot be read must not empty the store.
    if (isKnownOff(Setting::historyCacheEnabled)) {
        removeStoredHistoryEntries(mediaExtensions());
    }
    if (isKnownOff(Setting::clipboardTextCacheEnabled)) {
        removeStoredHistoryEntries(textExtensions());
    }
    // Publishes only if something was pruned, so an unchanged store causes no update at start.
    queue_.async([this] {
        if (pruneToLimits() > 0) {
            publishChange();
        }
    });
}

// The handlers leave the work to queue_, so the settings are read when that work runs, not when
// the notification arrives.
void HistoryManager::observeSettings()
{
    const auto observe = [this](QLatin1String name, std::function<void()> handler) {
        observers_.push_back(center_->addObserver(QString(name), std::move(handler)));
    };
    observe(NotificationNames::historyCacheLimitDidChange, [this] {
        queue_.async([this] {
            if (settings_->historyCacheEnabled()) {
                pruneMedia();
            }
            publishChange();
        });
    });
    observe(NotificationNames::clipboardTextHistoryLimitDidChange, [this] {
        queue_.async([this] {
            // One limit serves both texts and file lists, so both are pruned when it changes.
            if (settings_->clipboardTextCacheEnabled()) {
                pruneTexts();
                pruneFileReferences();
            }
            publishChange();
        });
    });
    observe(NotificationNames::historyCacheEnabledDidChange, [this] {
        queue_.async([this] {
            // Asked when the work runs: a switch turned off and on again before then removes
            // nothing.
            if (isKnownOff(Setting::historyCacheEnabled)) {
                removeStoredHistoryEntries(mediaExtensions());
            }
            publishChange();
        });
    });
    observe(NotificationNames::clipboardTextCacheEnabledDidChange, [this] {
        {
            // Raised at once, not on queue_, to outdate captures already under way. If one began
            // at generation 4 and the switch went off and on, the generation is 6, and the capture
            // is dropped although the switch reads as on.
            std::lock_guard guard(entriesCacheLock_);
            ++fileReferenceGeneration_;
        }
        queue_.async([this] {
            if (isKnownOff(Setting::clipboardTextCacheEnabled)) {
                removeStoredHistoryEntries(textExtensions());
            }
            publishChange();
        });
    });
    // The recording folder is part of the listing, so the entries change although no file of the
    // store does.
    observe(NotificationNames::recordingSaveDirectoryDidChange, [this] { queue_.async([this] { publishChange(); }); });
}

void HistoryManager::invalidateCache()
{
    std::lock_guard guard(entriesCacheLock_);
    cachedEntries_.reset();
    cachedEntryCount_.reset();
}

void HistoryManager::entryContentDidChange()
{
    queue_.async([this] { publishChange(); });
}

void HistoryManager::publishChange()
{
    // The cache goes first; a listener that lists the entries on the notification would otherwise
    // get the old ones.
    invalidateCache();
    postUpdate();
}

void HistoryManager::postUpdate(RemovalCompletion completion, const Removal& removal)
{
    // The posted work captures the centre and the counts, not this, so it does not touch the
    // manager. The notification goes out before the caller's completion.
    NotificationCenter* center = center_;
    const int removed = int(removal.removed.size());
    const int kept = int(removal.kept.size());
    const int failed = int(removal.failed.size());
    mainDelivery_.post([center, completion = std::move(completion), removed, kept, failed] {
        center->post(QString(NotificationNames::historyDidUpdate));
        if (completion) {
            completion(removed, kept, failed);
        }
    });
}

// Makes the names for writeNewFile, linkNewFile and copyNewFile, which pass in the attempt.
// Attempt 0 gives the clock's time, attempt 2 the time 2 ms later.
QString HistoryManager::nextName(const QString& extension, int attempt) const
{
    // Two entries written within one millisecond: the later takes the next free stamp.
    return HistoryFileSystem::timestamp(clock_() + std::chrono::milliseconds(attempt)) + QLatin1Char('.') + extension;
}

// MARK: Favourites

bool HistoryManager::setFavorite(bool favorite, const QUrl& url)
{
    return setFavorite(favorite, url, *shared().attributes_);
}

bool HistoryManager::setFavorite(bool favorite, const QUrl& url, ExtendedAttributes& attributes)
{
    const QString path = url.toLocalFile();
    if (favorite) {
        return attributes.setValue(path, favoriteAttribute, QByteArrayLiteral("1"));
    }
    // Any result but failed counts as success when the mark is taken away.
    return attributes.remove(path, favoriteAttribute) != ExtendedAttributes::RemoveResult::failed;
}

bool HistoryManager::isFavorite(const QUrl& url)
{
    return isFavorite(url, *shared().attributes_);
}

bool HistoryManager::isFavorite(const QUrl& url, const ExtendedAttributes& attributes)
{
    const auto value = attributes.value(url.toLocalFile(), favoriteAttribute);
    // An attribute that is present but empty does not make a favourite.
    return value && !value->isEmpty();
}

// MARK: Adding

void HistoryManager::add(
    const PointImage& image, const std::optional<QUrl>& cloudURL, const std::optional<QByteArray>& originalPNGData)
{
    if (!settings_->historyCacheEnabled()) {
        return;
    }
    // PNG data that came with the image is stored as it is; only without it is the image encoded,
    // on the caller's thread, before anything is queued.
    const std::optional<QByteArray> bytes
        = originalPNGData ? originalPNGData : ImageHelpers::pngDataPreservingBacking(image);
    if (!bytes) {
        return;
    }
    const QString link = cloudURL ? cloudURL->toString(QUrl::FullyEncoded) : QString();
    queue_.async([this, data = *bytes, link] {
        // The switch may have gone off since the call, and the removal that follows may already
        // have run; a file written now would be left behind.
        if (!settings_->historyCacheEnabled()) {
            return;
        }
        const auto written = HistoryFileSystem::writeNewFile(
            directoryPath_, data, [this](int attempt) { return nextName(QStringLiteral("png"), attempt); });
        if (!written) {
            return;
        }
        // Set before the change is published, so that a listing made on the update can find the
        // link.
        if (!link.isEmpty()) {
            attributes_->setValue(*written, cloudURLAttribute, link.toUtf8());
        }
        if (settings_->historyCacheEnabled()) {
            pruneMedia();
        }
        publishChange();
    });
}

void HistoryManager::addFile(const QUrl& url)
{
    if (!settings_->historyCacheEnabled()) {
        return;
    }
    const QString source = url.toLocalFile();
    // Only recording extensions are accepted; a file of another kind is ignored without a
    // notification.
    const QString extension = HistoryExtensions::of(QFileInfo(source).fileName());
    if (!recordingExtensions().contains(extension)) {
        return;
    }
    queue_.async([this, source, extension] {
        if (!settings_->historyCacheEnabled()) {
            return;
        }
        const auto name = [this, &extension](int attempt) { return nextName(extension, attempt); };
        // A hard link needs no second copy of a large recording and outlives the deletion of the
        // original name. It cannot cross file systems, so a copy is the fallback.
        auto stored = HistoryFileSystem::linkNewFile(source, directoryPath_, name);
        if (!stored) {
            stored = HistoryFileSystem::copyNewFile(source, directoryPath_, name);
        }
        if (!stored) {
            return;
        }
        if (settings_->historyCacheEnabled()) {
            pruneMedia();
        }
        publishChange();
    });
}

void HistoryManager::addColor(const QString& hex)
{
    if (!settings_->historyCacheEnabled()) {
        return;
    }
    // The file holds just the upper-case text: "#ff8800" is stored as the 7 bytes "#FF8800".
    // Colours follow the switch and the limit of the media, not those of the texts.
    const QByteArray bytes = hex.toUpper().toUtf8();
    queue_.async([this, bytes] {
        if (!settings_->historyCacheEnabled()) {
            return;
        }
        if (!HistoryFileSystem::writeNewFile(
                directoryPath_, bytes, [this](int attempt) { return nextName(QStringLiteral("color"), attempt); })) {
            return;
        }
        if (settings_->historyCacheEnabled()) {
            pruneMedia();
        }
        publishChange();
    });
}

void HistoryManager::addText(const QString& text)
{
    if (!settings_->clipboardTextCacheEnabled()) {
        return;
    }
    const QByteArray bytes = text.toUtf8();
    // The limit counts UTF-8 bytes, not characters, so "é" takes 2. A text that is too long is
    // left out, not cut.
    if (bytes.isEmpty() || bytes.size() > maximumTextEntryBytes) {
        return;
    }
    queue_.async([this, bytes] {
        if (!settings_->clipboardTextCacheEnabled()) {
            return;
        }
        if (!HistoryFileSystem::writeNewFile(
                directoryPath_, bytes, [this](int attempt) { return nextName(QStringLiteral("txt"), attempt); })) {
            return;
        }
        if (settings_->clipboardTextCacheEnabled()) {
            pruneTexts();
        }
        publishChange();
    });
}

void HistoryManager::addFileReferences(const QList<QUrl>& urls)
{
    if (!settings_->clipboardTextCacheEnabled()) {
        return;
    }
    if (urls.isEmpty()) {
        return;
    }
    // Read before the capture is queued, so that a clear or a switch change from here on outdates
    // it.
    quint64 generation = 0;
    {
        std::lock_guard guard(entriesCacheLock_);
        generation = fileReferenceGeneration_;
    }
    // Taken now, so that the list is dated by the copy and not by the end of a slow capture.
    const HistoryDate captureDate = clock_();
    // Held alive for the whole capture, so that the store cannot go away under it.
    HistoryFileReferences::captureQueue().add(queue_.whileAlive(
        [this, urls, generation, captureDate] { runFileReferenceCapture(urls, generation, captureDate); }));
}

void HistoryManager::runFileReferenceCapture(const QList<QUrl>& urls, quint64 generation, HistoryDate captureDate)
{
    // Tested when the capture starts and again on queue_ before storing, since a clear may come in
    // between. It takes entriesCacheLock_, so it must not be called with that lock held.
    const auto current = [this, generation] {
        std::lock_guard guard(entriesCacheLock_);
        return fileReferenceGeneration_ == generation && settings_->clipboardTextCacheEnabled();
    };
    if (!current()) {
        return;
    }
    // Here, off the interface thread: a copied list may hold many thousand names.
    std::vector<HistoryFileReferences::Reference> references;
    QSet<QString> seen;
    for (const QUrl& url : urls) {
        // URLs that are not local files are skipped, and a list of nothing else stores nothing. Of
        // several URLs with the same standardised path the first is kept.
        if (!url.isLocalFile()) {
            continue;
        }
        const QString key = HistoryFileSystem::standardizedPath(url);
        if (!seen.contains(key)) {
            seen.insert(key);
            references.emplace_back(url);
        }
    }
    if (references.empty()) {
        return;
    }
    const QByteArray json = HistoryFileReferences::encode(references);
    // The bare set of paths is what storeFileReferences compares with the lists already stored.
    QSet<QString> paths;
    for (const auto& reference : references) {
        paths.insert(reference.path);
    }
    queue_.async([this, json, paths, captureDate, current] {
        if (current()) {
            storeFileReferences(json, paths, captureDate);
        }
    });
}

// Stores a list once per set of paths. A favourite with the same set is given the new date instead
// of a new file; otherwise the new file replaces the older ones.
void HistoryManager::storeFileReferences(const QByteArray& json, const QSet<QString>& paths, HistoryDate captureDate)
{
    queue_.check("HistoryManager::storeFileReferences");
    std::vector<QString> duplicates;
    std::optional<QString> favoriteDuplicate;
    for (const HistoryEntry& entry : scan_.storedEntries()) {
        if (entry.kind.type != HistoryEntryKind::Type::files || !entry.kind.files) {
            continue;
        }
        QSet<QString> listed;
        for (const auto& reference : entry.kind.files->references()) {
            listed.insert(reference.path);
        }
        // Sets are compared, so order does not matter: a, b equals b, a, but not a, b, c.
        if (listed != paths) {
            continue;
        }
        const QString path = entry.fileURL.toLocalFile();
        if (!favoriteDuplicate && isFavorite(entry.fileURL, *attributes_)) {
            favoriteDuplicate = path;
        }
        duplicates.push_back(path);
    }
    if (favoriteDuplicate) {
        HistoryFileSystem::setModificationDate(*favoriteDuplicate, captureDate);
    } else {
        // The attempt number is not needed, as each call makes a fresh UUID.
        const auto written = HistoryFileSystem::writeNewFile(directoryPath_, json, [](int) {
            return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".fileref");
        });
        if (!written) {
            return;
        }
        // The name carries no time, so the capture time is kept as the modification date.
        HistoryFileSystem::setModificationDate(*written, captureDate);
        // Older lists go only after the new one is written; a failed write returns above and
        // leaves them in place.
        for (const QString& duplicate : duplicates) {
            HistoryFileSystem::removeRegularFile(duplicate);
        }
    }
    pruneFileReferences();
    publishChange();
}

// MARK: Listing

std::vector<HistoryEntry> HistoryManager::entries()
{
    // Held through the scan: an invalidation that comes meanwhile waits and then drops the result,
    // so a list read before a change cannot stay cached after it. Other callers wait as long as
    // the scan takes.
    std::lock_guard guard(entriesCacheLock_);
    if (!cachedEntries_) {
        cachedEntries_ = scan_.entries();
        cachedEntryCount_ = int(cachedEntries_->size());
    }
    return *cachedEntries_;
}

int HistoryManager::entryCount()
{
    std::lock_guard guard(entriesCacheLock_);
    if (!cachedEntryCount_) {
        // Counts the files without reading them; after a call to entries the number is already
        // there.
        cachedEntryCount_ = scan_.entryCount();
    }
    return *cachedEntryCount_;
}

std::vector<HistoryEntry> HistoryManager::imageEntries()
{
    std::vector<HistoryEntry> result;
    for (auto& entry : entries()) {
        if (entry.kind.type == HistoryEntryKind::Type::image) {
            // Moves out of the copy that entries returned; the cached list is untouched.
            result.push_back(std::move(entry));
        }
    }
    return result;
}

std::vector<HistoryEntry> HistoryManager::displayEntries()
{
    auto listed = entries();
    // Must be taken before listed is moved into the ordering.
    const HistoryPromotionMap snapshot = copiedEntryPromotionSnapshot(listed);
    return HistoryCopyPromotionPolicy::orderedEntries(std::move(listed), snapshot);
}

// MARK: Removing

// A limit that could not be read prunes nothing: its default is not the
// user's, and what it would delete could not come back.
int HistoryManager::pruneMedia()
{
    queue_.check("HistoryManager::pruneMedia");
    if (!settings_->isReadable(Setting::historyCacheLimit)) {
        // The count of 0 also keeps pruneToLimits from reporting a removal.
        return 0;
    }
    return HistoryRetentionPolicy::pruneMedia(directoryPath_, settings_->historyCacheLimit(), *attributes_);
}

int HistoryManager::pruneTexts()
{
    queue_.check("HistoryManager::pruneTexts");
    if (!settings_->isReadable(Setting::clipboardTextHistoryLimit)) {
        return 0;
    }
    return HistoryRetentionPolicy::pruneText(directoryPath_, settings_->clipboardTextHistoryLimit(),
        maximumTextEntryBytes, maximumTextTotalBytes, *attributes_, textDigests_.get());
}

int HistoryManager::pruneFileReferences()
{
    queue_.check("HistoryManager::pruneFileReferences");
    if (!settings_->isReadable(Setting::clipboardTextHistoryLimit)) {
        return 0;
    }
    return HistoryRetentionPolicy::pruneFileReferences(
        directoryPath_, settings_->clipboardTextHistoryLimit(), *attributes_);
}

bool HistoryManager::isKnownOff(Setting setting) const
{
    // Asked first, also of a switch that reads as on: an entry that cannot
    // be read is then told at once.
    if (!settings_->isReadable(setting)) {
        return false;
    }
    // Knows two switches only: any setting other than historyCacheEnabled is answered with the
    // state of the text switch.
    return setting == Setting::historyCacheEnabled ? !settings_->historyCacheEnabled()
                                                   : !settings_->clipboardTextCacheEnabled();
}

int HistoryManager::pruneToLimits()
{
    int removed = 0;
    if (settings_->historyCacheEnabled()) {
        removed += pruneMedia();
    }
    if (settings_->clipboardTextCacheEnabled()) {
        removed += pruneTexts();
        removed += pruneFileReferences();
    }
    return removed;
}

// The parent folder is compared as text, so only direct children match: with /h as the history
// folder, /h/a.png is unlinked, while /h/sub/a.png would go to the trash.
bool HistoryManager::deleteFile(const QString& path)
{
    // Only the store's own files are unlinked; a file anywhere else (a
    // recording the user saved) goes to the trash, never destroyed.
    if (QFileInfo(path).absolutePath() == directoryPath_) {
        return HistoryFileSystem::removeRegularFile(path);
    }
    // Without a trash the file stays, and removeUnfavorited lists it as failed.
    return trash_ && trash_->moveToTrash(path);
}

// Sorts each path by its outcome. A file that could not be deleted because it no longer exists
// lands in no list, so the three counts may add up to less than the number of paths.
HistoryManager::Removal HistoryManager::removeUnfavorited(const std::vector<QString>& paths)
{
    Removal result;
    for (const QString& path : paths) {
        if (isFavorite(QUrl::fromLocalFile(path), *attributes_)) {
            result.kept.push_back(path);
        } else if (deleteFile(path)) {
            result.removed.push_back(path);
        } else if (HistoryFileSystem::isRegularFile(path)) {
            result.failed.push_back(path);
        }
    }
    return result;
}

HistoryManager::Removal HistoryManager::removeStoredHistoryEntries(const QSet<QString>& extensions)
{
    std::vector<QString> selected;
    // Looks in the history folder alone; turning a switch off leaves the recordings in the
    // recording folders.
    for (const QString& path : scan_.storedFilePaths()) {
        if (extensions.contains(HistoryExtensions::of(path))) {
            selected.push_back(path);
        }
    }
    return removeUnfavorited(selected);
}

void HistoryManager::remove(const std::vector<HistoryEntry>& entries, RemovalCompletion completion)
{
    std::vector<QString> paths;
    QSet<QString> seen;
    for (const HistoryEntry& entry : entries) {
        const QString path = HistoryFileSystem::standardizedPath(entry.fileURL);
        // Without this, a favourite passed twice would be counted as two kept files.
        if (!seen.contains(path)) {
            seen.insert(path);
            paths.push_back(path);
        }
    }
    queue_.async([this, paths, completion = std::move(completion)] {
        const Removal removal = removeUnfavorited(paths);
        // Only files that are really gone lose their promotion.
        promotions_.forget(removal.removed);
        invalidateCache();
        postUpdate(completion, removal);
    });
}

void HistoryManager::clearAll(RemovalCompletion completion)
{
    {
        std::lock_guard guard(entriesCacheLock_);
        // Outdates file captures still under way, which would otherwise store their list after the
        // clear.
        ++fileReferenceGeneration_;
    }
    queue_.async([this, completion = std::move(completion)] {
        // Covers the recording folders too; recordings outside the history folder go to the trash
        // through deleteFile.
        const Removal removal = removeUnfavorited(scan_.removableFilePaths());
        promotions_.keepOnly(removal.kept);
        invalidateCache();
        postUpdate(completion, removal);
    });
}

bool HistoryManager::hasFavoriteEntries() const
{
    // Walks the same files as clearAll, so it tells whether a clear would keep something. It reads
    // the folders on the calling thread each time.
    for (const QString& path : scan_.removableFilePaths()) {
        if (isFavorite(QUrl::fromLocalFile(path), *attributes_)) {
            return true;
        }
    }
    return false;
}

// MARK: Promotions

HistoryPromotionMap HistoryManager::copiedEntryPromotionSnapshot(const std::vector<HistoryEntry>& entries)
{
    auto snapshot = promotions_.snapshot(entries);
    if (snapshot.changed) {
        // The closure takes its own copy of the map before the original is moved out below.
        queue_.async([this, promotions = snapshot.promotions] { persistCopiedEntryPromotions(promotions); });
    }
    return std::move(snapshot.promotions);
}

void HistoryManager::promoteCopiedEntryIfNeeded(const HistoryEntry& entry)
{
    auto listed = entries();
    const HistoryPromotionMap snapshot = copiedEntryPromotionSnapshot(listed);
    // The promotion is judged against the order the user sees, which is built as in
    // displayEntries.
    const auto ordered = HistoryCopyPromotionPolicy::orderedEntries(std::move(listed), snapshot);
    const auto date = HistoryCopyPromotionPolicy::promotionDate(entry, ordered, snapshot, clock_());
    if (!date) {
        return;
    }
    // promote runs here, in the capture, so the new order holds at once; only the writing of the
    // file waits for queue_.
    queue_.async([this, promotions = promotions_.promote(entry, *date)] { persistCopiedEntryPromotions(promotions); });
    // The entry cache can stay: no file changed, and displayEntries works out the order anew on
    // each call.
    postUpdate();
}

void HistoryManager::persistCopiedEntryPromotions(const HistoryPromotionMap& map)
{
    queue_.check("HistoryManager::persistCopiedEntryPromotions");
    promotions_.write(map);
}

HistoryPromotionMap HistoryManager::decodeCopiedEntryPromotions(const QByteArray& bytes)
{
    return HistoryCopiedEntryPromotions::decode(bytes);
}

void HistoryManager::waitUntilIdle()
{
    // Captures come first because they add work to queue_; in the reverse order that work could be
    // missed.
    HistoryFileReferences::captureQueue().waitUntilIdle();
    queue_.waitUntilIdle();
}

bool HistoryManager::waitUntilIdle(std::chrono::milliseconds limit)
{
    // A marker behind the file captures queued so far, then behind the store
    // work they queued. Dropped work breaks the promise, which ends the wait too.
    auto idle = std::make_shared<std::promise<void>>();
    std::future<void> reached = idle->get_future();
    // The promise is shared because the marker may still be queued when the limit runs out and
    // this call has returned.
    HistoryFileReferences::captureQueue().add(
        queue_.whileAlive([this, idle] { queue_.async([idle] { idle->set_value(); }); }));
    // A broken promise makes the future ready as well, so dropped work also gives true; false
    // means that the limit passed first.
    return reached.wait_for(limit) == std::future_status::ready;
}
