/*
 * Keeps the history as files in one private folder and lists them together with the recordings in
 * the save folders. An add method checks its switch and hands the writing to queue_, where the
 * file is stored, old ones are pruned and publishChange drops the cached lists and posts the
 * update. The lock entriesCacheLock_ guards those lists, the promotions and the file reference
 * generation. The extension decides an entry's kind, and an extended attribute marks favourites,
 * which removal skips. Queued work checks the shared life_ first, because it may run late.
 */
#include "Capture/History/HistoryManager.h"

#include "Capture/History/DefaultsHistorySettings.h"
#include "Capture/History/HistoryFileReferences.h"
#include "Capture/History/HistoryFileSystem.h"
#include "Capture/History/HistoryOperationQueue.h"
#include "Capture/History/HistoryPropertyList.h"
#include "Capture/History/HistoryRetentionPolicy.h"
#include "Capture/History/HistorySettings.h"
#include "Capture/History/HistoryTextContent.h"
#include "Platform/ExtendedAttributes.h"
#include "Platform/FreedesktopTrash.h"
#include "Platform/SerialQueue.h"
#include "Utilities/NotificationNames.h"
#include "ImageOutput/ImageHelpers.h"
#include "Utilities/PointImage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QObject>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>

namespace {

// 1 MiB for a single text, checked in addText and handed to the pruning as well, and 20 MiB for
// all texts together, which the pruning alone receives.
constexpr qint64 maximumTextEntryBytes = 1048576;
constexpr qint64 maximumTextTotalBytes = 20971520;

// Takes what follows the last dot, so it works on names and full paths alike. A path whose last
// dot is in a folder name gives a tail with a slash, which matches none of the sets.
QString lowerExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

double secondsSince1970(HistoryDate date)
{
    return std::chrono::duration<double>(date.time_since_epoch()).count();
}

// Nothing for a number that is no date this clock can hold (NaN, infinite or
// centuries away), which a crafted file could otherwise turn into an overflow.
std::optional<HistoryDate> dateFromSeconds(double seconds)
{
    using Limit = std::chrono::duration<double>;
    // The margin of one percent keeps rounding in the double from pushing a value near the limit
    // past what the clock's integer can hold.
    const double limit = std::chrono::duration_cast<Limit>(HistoryClock::duration::max()).count() * 0.99;
    if (!std::isfinite(seconds) || std::abs(seconds) > limit) {
        return std::nullopt;
    }
    return HistoryDate(std::chrono::duration_cast<HistoryClock::duration>(Limit(seconds)));
}

} // namespace

// Whether the store still exists, for work that outlives a call.
struct HistoryManager::Life {
    // A reference capture holds this for its whole run, and the destructor takes it too, so
    // destruction waits for a running capture.
    std::mutex mutex;
    // Atomic because the tasks on queue_ read it without taking the mutex.
    std::atomic<bool> alive { true };
};

// The kinds that historyCacheEnabled switches on and off.
const QSet<QString>& HistoryManager::mediaExtensions()
{
    static const QSet<QString> set { QStringLiteral("png"), QStringLiteral("gif"), QStringLiteral("mp4"),
        QStringLiteral("color") };
    return set;
}

// The kinds that clipboardTextCacheEnabled switches on and off.
const QSet<QString>& HistoryManager::textExtensions()
{
    static const QSet<QString> set { QStringLiteral("txt"), QStringLiteral("fileref") };
    return set;
}

const QSet<QString>& HistoryManager::historyExtensions()
{
    static const QSet<QString> set = mediaExtensions() + textExtensions();
    return set;
}

// The media that is also looked for in the recording folders, and the sole kinds addFile accepts.
const QSet<QString>& HistoryManager::recordingExtensions()
{
    static const QSet<QString> set { QStringLiteral("gif"), QStringLiteral("mp4") };
    return set;
}

// Missing attributes, center or clock are replaced by the standard ones, while trash may stay
// null. The promotions path is built from directoryPath_, so that member has to be declared before
// it.
HistoryManager::HistoryManager(Environment environment)
    : directoryPath_(HistoryFileSystem::standardizedPath(environment.directoryPath))
    , copiedEntryPromotionsPath_(directoryPath_ + QLatin1Char('/') + promotionsFileName)
    , settings_(std::move(environment.settings))
    , attributes_(environment.attributes ? environment.attributes : &ExtendedAttributes::standard())
    , trash_(environment.trash)
    , center_(environment.center ? environment.center : &NotificationCenter::defaultCenter())
    , clock_(environment.clock ? std::move(environment.clock) : [] { return HistoryClock::now(); })
    , mainContext_(std::make_unique<QObject>())
    , mainDelivery_(mainContext_.get())
    , textDigests_(std::make_unique<HistoryTextDigestCache>())
    , life_(std::make_shared<Life>())
    , queue_(std::make_unique<SerialQueue>(QStringLiteral("vistel.history")))
{
    // mainDelivery_ is bound to this object, which must therefore live on the application's thread
    // even when the store is created on another. The move is allowed here because the object still
    // belongs to the current thread.
    if (QCoreApplication::instance() && mainContext_->thread() != QCoreApplication::instance()->thread()) {
        mainContext_->moveToThread(QCoreApplication::instance()->thread());
    }
    start();
}

HistoryManager::~HistoryManager()
{
    {
        // Waits for a capture in progress; later captures and queued tasks find alive false and
        // return.
        std::lock_guard guard(life_->mutex);
        life_->alive = false;
    }
    // The observers go before the queue, as their handlers put work on it. The queue goes while
    // the members its tasks use still exist.
    observers_.clear();
    queue_.reset();
}

// Made on first use and never deleted, so its queue is not torn down among the other statics at
// exit.
HistoryManager& HistoryManager::shared()
{
    static HistoryManager* store = [] {
        static FreedesktopTrash trash;
        Environment environment;
        environment.directoryPath = defaultDirectoryPath();
        environment.settings = std::make_shared<DefaultsHistorySettings>();
        environment.trash = &trash;
        return new HistoryManager(std::move(environment));
    }();
    return *store;
}

QString HistoryManager::defaultDirectoryPath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without a data location the history goes to the temporary folder rather than to a path at
    // the root.
    if (base.isEmpty()) {
        base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    }
    return base + QStringLiteral("/vistel/History");
}

QUrl HistoryManager::cacheDirectoryURL() const
{
    // The folder may have been removed since the start, so it is made again before its address is
    // handed out.
    HistoryFileSystem::makePrivateFolder(directoryPath_);
    return QUrl::fromLocalFile(directoryPath_);
}

void HistoryManager::start()
{
    // Loaded before the first handler or task exists, so no lock is needed here.
    copiedEntryPromotions_ = loadCopiedEntryPromotions(copiedEntryPromotionsPath_);
    HistoryFileSystem::makePrivateFolder(directoryPath_);

    const auto observe = [this](QLatin1String name, std::function<void()> handler) {
        observers_.push_back(center_->addObserver(QString(name), std::move(handler)));
    };
    observe(NotificationNames::historyCacheLimitDidChange, [this] {
        // The task holds its own reference to life_, which stays readable after the store is gone;
        // it must be checked before anything reached through this.
        queue_->async([this, life = life_] {
            if (!life->alive) {
                return;
            }
            if (settings_->historyCacheEnabled()) {
                pruneMedia();
            }
            publishChange();
        });
    });
    observe(NotificationNames::clipboardTextHistoryLimitDidChange, [this] {
        queue_->async([this, life = life_] {
            if (!life->alive) {
                return;
            }
            if (settings_->clipboardTextCacheEnabled()) {
                pruneTexts();
                pruneFileReferences();
            }
            publishChange();
        });
    });
    observe(NotificationNames::historyCacheEnabledDidChange, [this] {
        queue_->async([this, life = life_] {
            if (!life->alive) {
                return;
            }
            if (!settings_->historyCacheEnabled()) {
                // Switching the media history off deletes what it stored, apart from favourites.
                removeStoredHistoryEntries(mediaExtensions());
            }
            publishChange();
        });
    });
    observe(NotificationNames::clipboardTextCacheEnabledDidChange, [this] {
        {
            std::lock_guard guard(entriesCacheLock_);
            // Raised at once and not on the queue, so that a capture started before the switch is
            // void even if the switch is turned back on before it ends.
            ++fileReferenceGeneration_;
        }
        queue_->async([this, life = life_] {
            if (!life->alive) {
                return;
            }
            if (!settings_->clipboardTextCacheEnabled()) {
                removeStoredHistoryEntries(textExtensions());
            }
            publishChange();
        });
    });
    observe(NotificationNames::recordingSaveDirectoryDidChange, [this] {
        // No stored file changes here, but the list includes the recordings of the save folder and
        // has to be read anew.
        queue_->async([this, life = life_] {
            if (life->alive) {
                publishChange();
            }
        });
    });

    // Covers a switch that is already off at the start. This runs directly, so those files are
    // gone before the constructor returns.
    if (!settings_->historyCacheEnabled()) {
        removeStoredHistoryEntries(mediaExtensions());
    }
    if (!settings_->clipboardTextCacheEnabled()) {
        removeStoredHistoryEntries(textExtensions());
    }
    // Pruning may take long and can wait for the queue; an update is posted if it removed
    // something.
    queue_->async([this, life = life_] {
        if (life->alive && pruneToLimits() > 0) {
            publishChange();
        }
    });
}

void HistoryManager::publishChange()
{
    {
        // The lists are dropped before the update is posted, so a listener that calls entries at
        // once reads the new state. The caller must not hold the lock.
        std::lock_guard guard(entriesCacheLock_);
        cachedEntries_.reset();
        cachedEntryCount_.reset();
    }
    postUpdate();
}

void HistoryManager::postUpdate(RemovalCompletion completion, const Removal& removal)
{
    // The posted work takes the center and three numbers instead of this, so it does not depend on
    // the store still existing. Listeners are told before the completion runs.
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

// The attempt number is added in milliseconds: attempt 0 uses the current time and attempt 3 a
// stamp three milliseconds ahead of it.
QString HistoryManager::nextName(const QString& extension, int attempt) const
{
    // Two entries written within one millisecond: the later takes the next free stamp.
    return HistoryFileSystem::timestamp(clock_() + std::chrono::milliseconds(attempt)) + QLatin1Char('.') + extension;
}

// MARK: Favourites and links

bool HistoryManager::setFavorite(bool favorite, const QUrl& url)
{
    return setFavorite(favorite, url, ExtendedAttributes::standard());
}

bool HistoryManager::setFavorite(bool favorite, const QUrl& url, ExtendedAttributes& attributes)
{
    const QString path = url.toLocalFile();
    if (favorite) {
        return attributes.setValue(path, favoriteAttribute, QByteArrayLiteral("1"));
    }
    // Unmarking counts as done unless the removal reports failed.
    return attributes.remove(path, favoriteAttribute) != ExtendedAttributes::RemoveResult::failed;
}

bool HistoryManager::isFavorite(const QUrl& url)
{
    return isFavorite(url, ExtendedAttributes::standard());
}

// An attribute that exists but is empty does not make a favourite.
bool HistoryManager::isFavorite(const QUrl& url, const ExtendedAttributes& attributes)
{
    const auto value = attributes.value(url.toLocalFile(), favoriteAttribute);
    return value && !value->isEmpty();
}

// A link that is missing, is not valid UTF-8 or does not parse strictly is treated as no link; the
// entry itself is still listed.
std::optional<QUrl> HistoryManager::readCloudURL(const QString& path) const
{
    const auto bytes = attributes_->value(path, cloudURLAttribute);
    if (!bytes || bytes->isEmpty()) {
        return std::nullopt;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(*bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty()) {
        return std::nullopt;
    }
    return url;
}

// MARK: Adding

void HistoryManager::add(
    const PointImage& image, const std::optional<QUrl>& cloudURL, const std::optional<QByteArray>& originalPNGData)
{
    if (!settings_->historyCacheEnabled()) {
        return;
    }
    // Given PNG bytes are stored as they are. Otherwise the image is encoded here, on the caller's
    // thread, so the queue handles plain bytes.
    const std::optional<QByteArray> bytes
        = originalPNGData ? originalPNGData : ImageHelpers::pngDataPreservingBacking(image);
    if (!bytes) {
        return;
    }
    // The encoded form is what readCloudURL can parse again in strict mode.
    const QString link = cloudURL ? cloudURL->toString(QUrl::FullyEncoded) : QString();
    queue_->async([this, life = life_, data = *bytes, link] {
        // The switch is checked again because it may have been turned off while this waited. The
        // task that clears the folder may have run already, and a file written now would stay
        // behind.
        if (!life->alive || !settings_->historyCacheEnabled()) {
            return;
        }
        const auto written = HistoryFileSystem::writeNewFile(
            directoryPath_, data, [this](int attempt) { return nextName(QStringLiteral("png"), attempt); });
        if (!written) {
            return;
        }
        if (!link.isEmpty()) {
            // Set before publishChange, so that the first list with this entry already has its
            // link. If it cannot be set, the image stays in the history without one.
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
    const QString extension = lowerExtension(QFileInfo(source).fileName());
    if (!recordingExtensions().contains(extension)) {
        return;
    }
    queue_->async([this, life = life_, source, extension] {
        if (!life->alive || !settings_->historyCacheEnabled()) {
            return;
        }
        const auto name = [this, &extension](int attempt) { return nextName(extension, attempt); };
        // A hard link takes no space for a second copy and shares the inode, by which entries
        // recognises both names as one file. Linking fails across file systems, for example, and
        // then the data is copied.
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
    // The text of the colour is the whole content of the file, which scanEntries reads back.
    const QByteArray bytes = hex.toUpper().toUtf8();
    queue_->async([this, life = life_, bytes] {
        if (!life->alive || !settings_->historyCacheEnabled()) {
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
    // The limit counts UTF-8 bytes: 400,000 characters of three bytes each make 1,200,000 and are
    // over it. A text that is too long is left out, not cut.
    if (bytes.isEmpty() || bytes.size() > maximumTextEntryBytes) {
        return;
    }
    queue_->async([this, life = life_, bytes] {
        if (!life->alive || !settings_->clipboardTextCacheEnabled()) {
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
    QList<QUrl> kept;
    QSet<QString> seen;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) {
            continue;
        }
        // Two spellings of one path count once, and the first URL given is the one that stays.
        const QString key = HistoryFileSystem::standardizedPath(url);
        if (!seen.contains(key)) {
            seen.insert(key);
            kept.append(url);
        }
    }
    if (kept.isEmpty()) {
        return;
    }
    quint64 generation = 0;
    {
        std::lock_guard guard(entriesCacheLock_);
        // Noted at the time of the call and compared twice later on; clearAll or a change of the
        // text switch in between makes the capture void.
        generation = fileReferenceGeneration_;
    }
    // Taken now, so that the entry is sorted by the moment of copying and not by the end of the
    // capture.
    const HistoryDate captureDate = clock_();
    HistoryFileReferences::captureQueue().add([this, life = life_, kept, generation, captureDate] {
        // Held for the whole capture, so that the store cannot go away under it.
        std::lock_guard lifeGuard(life->mutex);
        if (life->alive) {
            runFileReferenceCapture(kept, generation, captureDate);
        }
    });
}

// Runs on the capture queue with the life mutex held. It turns the URLs into references there and
// leaves the comparison and the writing to queue_.
void HistoryManager::runFileReferenceCapture(const QList<QUrl>& urls, quint64 generation, HistoryDate captureDate)
{
    {
        std::lock_guard guard(entriesCacheLock_);
        if (fileReferenceGeneration_ != generation) {
            return;
        }
    }
    if (!settings_->clipboardTextCacheEnabled()) {
        return;
    }
    std::vector<HistoryFileReferences::Reference> references;
    references.reserve(size_t(urls.size()));
    for (const QUrl& url : urls) {
        references.emplace_back(url);
    }
    const QByteArray json = HistoryFileReferences::encode(references);
    // A set, so the same files copied in another order count as the same selection.
    QSet<QString> newPaths;
    for (const auto& reference : references) {
        newPaths.insert(reference.path);
    }

    queue_->async([this, life = life_, json, newPaths, generation, captureDate] {
        if (!life->alive) {
            return;
        }
        {
            // The generation may have moved on while this task waited, so the check made before
            // the capture is not enough.
            std::lock_guard guard(entriesCacheLock_);
            if (fileReferenceGeneration_ != generation) {
                return;
            }
        }
        if (!settings_->clipboardTextCacheEnabled()) {
            return;
        }
        std::vector<QString> duplicates;
        std::optional<QString> favoriteDuplicate;
        // Reads the folder itself and not the cached list, so entries written by earlier tasks are
        // seen.
        for (const HistoryEntry& entry : loadCachedEntries()) {
            if (entry.kind.type != HistoryEntryKind::Type::files || !entry.kind.files) {
                continue;
            }
            QSet<QString> paths;
            for (const auto& reference : entry.kind.files->references()) {
                paths.insert(reference.path);
            }
            if (paths != newPaths) {
                continue;
            }
            const QString path = entry.fileURL.toLocalFile();
            // The first favourite among the duplicates is the one that will stand for the new
            // copy.
            if (!favoriteDuplicate && isFavorite(entry.fileURL, *attributes_)) {
                favoriteDuplicate = path;
            }
            duplicates.push_back(path);
        }
        if (favoriteDuplicate) {
            // A favourite keeps its file and its mark; the new date alone moves it up in the list.
            HistoryFileSystem::setModificationDate(*favoriteDuplicate, captureDate);
        } else {
            // The name is random because the order comes from the modification date, which is set
            // right after.
            const auto written = HistoryFileSystem::writeNewFile(directoryPath_, json, [](int) {
                return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".fileref");
            });
            if (!written) {
                return;
            }
            HistoryFileSystem::setModificationDate(*written, captureDate);
            // Removed after the new file exists, so that a failed write leaves the old entries in
            // place.
            for (const QString& duplicate : duplicates) {
                HistoryFileSystem::removeRegularFile(duplicate);
            }
        }
        pruneFileReferences();
        publishChange();
    });
}

// MARK: Listing

std::vector<QString> HistoryManager::recordingDirectoriesToScan() const
{
    std::vector<QString> result;
    // Both folders are read, so recordings in the default folder stay listed after another one is
    // chosen. If the two are the same folder, it is read once.
    for (const QString& folder : { settings_->recordingSaveDirectory(), settings_->defaultRecordingDirectory() }) {
        if (folder.isEmpty()) {
            continue;
        }
        const QString standardized = HistoryFileSystem::standardizedPath(folder);
        if (std::find(result.begin(), result.end(), standardized) == result.end()) {
            result.push_back(standardized);
        }
    }
    return result;
}

// An extension must be in supported to be listed at all, while allowed holds those that need no
// favourite mark. With the media switch off, a PNG is therefore listed only if it is a favourite.
HistoryManager::IdentifiedEntries HistoryManager::scanEntries(
    const QString& folder, const QSet<QString>& allowed, const QSet<QString>& supported) const
{
    IdentifiedEntries result;
    for (const auto& file : HistoryFileSystem::listFolder(folder)) {
        const QString extension = lowerExtension(file.name);
        if (!supported.contains(extension)) {
            continue;
        }
        const QUrl url = QUrl::fromLocalFile(file.path);
        if (!allowed.contains(extension) && !isFavorite(url, *attributes_)) {
            continue;
        }
        // A file whose attributes could not be read is let through here; one known to be a folder
        // or another special file is not.
        if (file.attributesKnown && !file.isRegular) {
            continue;
        }
        HistoryEntry entry;
        entry.fileURL = url;
        // An unknown date becomes the distant past, which puts the entry at the end of a list
        // sorted newest first.
        entry.createdAt = file.attributesKnown ? file.modificationDate : historyDistantPast();
        if (extension == QLatin1String("png") || extension == QLatin1String("gif")) {
            entry.kind = HistoryEntryKind::image();
            entry.cloudURL = readCloudURL(file.path);
        } else if (extension == QLatin1String("mp4")) {
            entry.kind = HistoryEntryKind::video();
        } else if (extension == QLatin1String("color")) {
            const auto bytes = HistoryFileSystem::readFile(file.path);
            if (!bytes) {
                continue;
            }
            QStringDecoder decoder(QStringDecoder::Utf8);
            const QString hex = QString(decoder.decode(*bytes)).trimmed();
            // A colour file with invalid UTF-8 or nothing but white space gives no entry.
            if (decoder.hasError() || hex.isEmpty()) {
                continue;
            }
            entry.kind = HistoryEntryKind::color(hex);
        } else if (extension == QLatin1String("txt")) {
            if (!file.attributesKnown || file.size < 1) {
                continue;
            }
            entry.kind = HistoryEntryKind::textContent(std::make_shared<HistoryTextContent>(url, *attributes_));
        } else if (extension == QLatin1String("fileref")) {
            const auto bytes = HistoryFileSystem::readFile(file.path);
            auto references = bytes ? HistoryFileReferences::decode(*bytes) : std::nullopt;
            // A reference file that cannot be read or decoded, or that names no files, gives no
            // entry.
            if (!references || references->empty()) {
                continue;
            }
            entry.kind = HistoryEntryKind::fileList(std::make_shared<HistoryFileReferences>(std::move(*references)));
        } else {
            continue;
        }
        // Device and inode are the same for all hard links of a file, which lets entries drop the
        // second name of a recording.
        QString identity = file.attributesKnown ? QStringLiteral("file:%1:%2").arg(file.device).arg(file.inode)
                                                : HistoryFileSystem::fileIdentity(file.path);
        result.emplace_back(std::move(entry), std::move(identity));
    }
    return result;
}

HistoryManager::IdentifiedEntries HistoryManager::loadRecordingDirectoryEntries() const
{
    // With the media switch off nothing is allowed outright, so the scan returns favourite
    // recordings alone.
    const QSet<QString> allowed = settings_->historyCacheEnabled() ? recordingExtensions() : QSet<QString>();
    IdentifiedEntries result;
    for (const QString& folder : recordingDirectoriesToScan()) {
        auto found = scanEntries(folder, allowed, recordingExtensions());
        std::move(found.begin(), found.end(), std::back_inserter(result));
    }
    return result;
}

HistoryManager::IdentifiedEntries HistoryManager::loadCachedIdentifiedEntries() const
{
    QSet<QString> allowed;
    if (settings_->historyCacheEnabled()) {
        allowed += mediaExtensions();
    }
    if (settings_->clipboardTextCacheEnabled()) {
        allowed += textExtensions();
    }
    return scanEntries(directoryPath_, allowed, historyExtensions());
}

std::vector<HistoryEntry> HistoryManager::loadCachedEntries() const
{
    std::vector<HistoryEntry> result;
    for (auto& [entry, identity] : loadCachedIdentifiedEntries()) {
        result.push_back(std::move(entry));
    }
    return result;
}

std::vector<HistoryEntry> HistoryManager::entries()
{
    // Held through the whole scan. A second caller waits and gets the finished list, and a change
    // published meanwhile waits too and then drops this result, so an outdated list does not stay
    // cached.
    std::lock_guard guard(entriesCacheLock_);
    if (cachedEntries_) {
        return *cachedEntries_;
    }
    // Recordings are put first because the first entry of a file wins below.
    IdentifiedEntries joined = loadRecordingDirectoryEntries();
    {
        auto stored = loadCachedIdentifiedEntries();
        std::move(stored.begin(), stored.end(), std::back_inserter(joined));
    }
    // The first entry of a file wins: a recording hides its hard link.
    std::vector<HistoryEntry> unique;
    unique.reserve(joined.size());
    QSet<QString> seen;
    seen.reserve(qsizetype(joined.size()));
    for (auto& [entry, identity] : joined) {
        if (!seen.contains(identity)) {
            seen.insert(identity);
            unique.push_back(std::move(entry));
        }
    }
    // Stable, so entries with equal dates keep their order and recordings stay ahead of stored
    // files.
    std::stable_sort(unique.begin(), unique.end(),
        [](const HistoryEntry& a, const HistoryEntry& b) { return a.createdAt > b.createdAt; });
    cachedEntries_ = unique;
    cachedEntryCount_ = int(unique.size());
    return unique;
}

// Counts by folder listing, attributes and favourite marks, without opening the colour, text or
// reference files. Contents are not checked, so a colour file that does not decode is counted here
// although entries leaves it out.
int HistoryManager::loadEntryCount() const
{
    // Device and inode pairs in a set count a recording and its hard link once.
    std::set<std::pair<quint64, quint64>> identities;
    const auto countFolder = [&](const QString& folder, const QSet<QString>& allowed, const QSet<QString>& supported) {
        for (const auto& file : HistoryFileSystem::listFolder(folder)) {
            const QString extension = lowerExtension(file.name);
            if (!supported.contains(extension) || !file.attributesKnown || !file.isRegular || file.size < 1) {
                continue;
            }
            if (!allowed.contains(extension) && !isFavorite(QUrl::fromLocalFile(file.path), *attributes_)) {
                continue;
            }
            identities.insert({ file.device, file.inode });
        }
    };
    const QSet<QString> recordingAllowed = settings_->historyCacheEnabled() ? recordingExtensions() : QSet<QString>();
    for (const QString& folder : recordingDirectoriesToScan()) {
        countFolder(folder, recordingAllowed, recordingExtensions());
    }
    QSet<QString> allowed;
    if (settings_->historyCacheEnabled()) {
        allowed += mediaExtensions();
    }
    if (settings_->clipboardTextCacheEnabled()) {
        allowed += textExtensions();
    }
    countFolder(directoryPath_, allowed, historyExtensions());
    return int(identities.size());
}

int HistoryManager::entryCount()
{
    std::lock_guard guard(entriesCacheLock_);
    // entries also fills this number, so the folders are not read again after a full listing.
    if (!cachedEntryCount_) {
        cachedEntryCount_ = loadEntryCount();
    }
    return *cachedEntryCount_;
}

std::vector<HistoryEntry> HistoryManager::imageEntries()
{
    std::vector<HistoryEntry> result;
    for (auto& entry : entries()) {
        // GIF recordings are among these, as scanEntries lists them as images.
        if (entry.kind.type == HistoryEntryKind::Type::image) {
            result.push_back(std::move(entry));
        }
    }
    return result;
}

std::vector<HistoryEntry> HistoryManager::displayEntries()
{
    // Listed before the snapshot, which needs the current paths to drop outdated promotions. Both
    // calls take the lock themselves, so it must not be held here.
    auto listed = entries();
    const HistoryPromotionMap snapshot = copiedEntryPromotionSnapshot(listed);
    return HistoryCopyPromotionPolicy::orderedEntries(std::move(listed), snapshot);
}

// MARK: Removing

int HistoryManager::pruneMedia()
{
    return HistoryRetentionPolicy::pruneMedia(directoryPath_, settings_->historyCacheLimit(), *attributes_);
}

int HistoryManager::pruneTexts()
{
    return HistoryRetentionPolicy::pruneText(directoryPath_, settings_->clipboardTextHistoryLimit(),
        maximumTextEntryBytes, maximumTextTotalBytes, *attributes_, textDigests_.get());
}

int HistoryManager::pruneFileReferences()
{
    return HistoryRetentionPolicy::pruneFileReferences(
        directoryPath_, settings_->clipboardTextHistoryLimit(), *attributes_);
}

// The sum of what was removed, which lets start skip the update when it is 0. Kinds that are
// switched off are not pruned.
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

std::vector<QString> HistoryManager::storedHistoryFilePaths() const
{
    std::vector<QString> result;
    for (const auto& file : HistoryFileSystem::listFolder(directoryPath_)) {
        if (historyExtensions().contains(lowerExtension(file.name))) {
            result.push_back(file.path);
        }
    }
    return result;
}

std::vector<QString> HistoryManager::storedMediaFilePaths(const QString& folder) const
{
    std::vector<QString> result;
    for (const auto& file : HistoryFileSystem::listFolder(folder)) {
        // Unlike the other special files, one with unknown attributes stays a candidate; a
        // deletion that does not work is sorted out in removeUnfavorited.
        if (recordingExtensions().contains(lowerExtension(file.name)) && !(file.attributesKnown && !file.isRegular)) {
            result.push_back(file.path);
        }
    }
    return result;
}

// Stored files come first, then the recordings if asked for. Comparing standardized paths keeps a
// file from appearing twice when a recording folder is the history folder itself.
std::vector<QString> HistoryManager::filePathsToRemove(bool includeRecordingMedia) const
{
    std::vector<QString> candidates = storedHistoryFilePaths();
    if (includeRecordingMedia) {
        for (const QString& folder : recordingDirectoriesToScan()) {
            auto media = storedMediaFilePaths(folder);
            std::move(media.begin(), media.end(), std::back_inserter(candidates));
        }
    }
    std::vector<QString> result;
    QSet<QString> seen;
    for (const QString& path : candidates) {
        const QString standardized = HistoryFileSystem::standardizedPath(path);
        if (!seen.contains(standardized)) {
            seen.insert(standardized);
            result.push_back(standardized);
        }
    }
    return result;
}

bool HistoryManager::deleteFile(const QString& path)
{
    // Only the store's own files are unlinked; a file anywhere else (a
    // recording the user saved) goes to the trash, never destroyed.
    if (QFileInfo(path).absolutePath() == directoryPath_) {
        return HistoryFileSystem::removeRegularFile(path);
    }
    // Without a trash the recording stays where it is and the result is false.
    return trash_ && trash_->moveToTrash(path);
}

// Sorts the paths into kept favourites, removed files and failures. A path that could not be
// deleted and is no regular file any more, such as one already gone, is in none of the three, so
// the counts can add up to less than the input.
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
    for (const QString& path : storedHistoryFilePaths()) {
        if (extensions.contains(lowerExtension(path))) {
            selected.push_back(path);
        }
    }
    return removeUnfavorited(selected);
}

// Repeated entries are joined by path first, so one file is not deleted and counted twice.
void HistoryManager::remove(const std::vector<HistoryEntry>& entries, RemovalCompletion completion)
{
    std::vector<QString> paths;
    QSet<QString> seen;
    for (const HistoryEntry& entry : entries) {
        const QString path = HistoryFileSystem::standardizedPath(entry.fileURL);
        if (!seen.contains(path)) {
            seen.insert(path);
            paths.push_back(path);
        }
    }
    queue_->async([this, life = life_, paths, completion = std::move(completion)] {
        if (!life->alive) {
            return;
        }
        const Removal removal = removeUnfavorited(paths);
        // Just the removed paths lose their promotion; favourites and failed files keep theirs.
        removeCopiedEntryPromotions(removal.removed);
        {
            std::lock_guard guard(entriesCacheLock_);
            cachedEntries_.reset();
            cachedEntryCount_.reset();
        }
        // Posted directly and not through publishChange, which has no way to pass the completion
        // and its counts.
        postUpdate(completion, removal);
    });
}

void HistoryManager::clearAll(RemovalCompletion completion)
{
    {
        std::lock_guard guard(entriesCacheLock_);
        // Raised at the time of the call, so a reference capture that is still running cannot add
        // its entry after the history was cleared.
        ++fileReferenceGeneration_;
    }
    queue_->async([this, life = life_, completion = std::move(completion)] {
        if (!life->alive) {
            return;
        }
        // Includes the recordings in the save folders, which deleteFile moves to the trash.
        const Removal removal = removeUnfavorited(filePathsToRemove(true));
        // Here the promotions of the kept favourites are all that remains.
        keepCopiedEntryPromotions(removal.kept);
        {
            std::lock_guard guard(entriesCacheLock_);
            cachedEntries_.reset();
            cachedEntryCount_.reset();
        }
        postUpdate(completion, removal);
    });
}

// Reads the folders on each call and stops at the first favourite; nothing is cached.
bool HistoryManager::hasFavoriteEntries() const
{
    for (const QString& path : filePathsToRemove(true)) {
        if (isFavorite(QUrl::fromLocalFile(path), *attributes_)) {
            return true;
        }
    }
    return false;
}

// MARK: Promotions

HistoryPromotionMap HistoryManager::copiedEntryPromotionSnapshot(const std::vector<HistoryEntry>& entries)
{
    // Promotions are keyed by standardized path, so the listed entries must be compared in the
    // same form.
    QSet<QString> listed;
    for (const HistoryEntry& entry : entries) {
        listed.insert(HistoryFileSystem::standardizedPath(entry.fileURL));
    }
    HistoryPromotionMap result;
    bool changed = false;
    {
        std::lock_guard guard(entriesCacheLock_);
        HistoryPromotionMap filtered;
        for (auto it = copiedEntryPromotions_.constBegin(); it != copiedEntryPromotions_.constEnd(); ++it) {
            if (listed.contains(it.key())) {
                filtered.insert(it.key(), it.value());
            }
        }
        // Filtering can only take promotions away, so a smaller size is enough to show a change,
        // and an unchanged map is not written again.
        if (filtered.size() < copiedEntryPromotions_.size()) {
            copiedEntryPromotions_ = filtered;
            changed = true;
        }
        result = copiedEntryPromotions_;
    }
    if (changed) {
        // Saved on the queue with a copy, so the file is written in the order of the changes and
        // the caller does not wait for the disk.
        queue_->async([this, life = life_, result] {
            if (life->alive) {
                persistCopiedEntryPromotions(result);
            }
        });
    }
    return result;
}

void HistoryManager::promoteCopiedEntryIfNeeded(const HistoryEntry& entry)
{
    // The policy needs the order as it is shown now, earlier promotions included, to decide
    // whether this entry needs a new date. No date means that nothing is to be done.
    auto listed = entries();
    const HistoryPromotionMap snapshot = copiedEntryPromotionSnapshot(listed);
    const auto ordered = HistoryCopyPromotionPolicy::orderedEntries(std::move(listed), snapshot);
    const auto date = HistoryCopyPromotionPolicy::promotionDate(entry, ordered, snapshot, clock_());
    if (!date) {
        return;
    }
    HistoryPromotionMap copy;
    {
        std::lock_guard guard(entriesCacheLock_);
        copiedEntryPromotions_.insert(HistoryFileSystem::standardizedPath(entry.fileURL), *date);
        // Copied under the same lock as the insertion, so the saved map is exactly the one this
        // change produced.
        copy = copiedEntryPromotions_;
    }
    queue_->async([this, life = life_, copy] {
        if (life->alive) {
            persistCopiedEntryPromotions(copy);
        }
    });
    // The set of entries is unchanged and displayEntries works out the order anew, so the cached
    // lists stay valid and need no publishChange.
    postUpdate();
}

void HistoryManager::persistCopiedEntryPromotions(const HistoryPromotionMap& map)
{
    // No promotions are stored as no file, which loadCopiedEntryPromotions reads back as an empty
    // map.
    if (map.isEmpty()) {
        HistoryFileSystem::removeRegularFile(copiedEntryPromotionsPath_);
        return;
    }
    QHash<QString, double> seconds;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        seconds.insert(it.key(), secondsSince1970(it.value()));
    }
    HistoryFileSystem::replaceFile(directoryPath_, promotionsFileName, HistoryPropertyList::encodeBinary(seconds));
}

// Drops the promotions of all paths not given. It is called from a task on queue_, so it writes
// the file directly instead of queueing that.
void HistoryManager::keepCopiedEntryPromotions(const std::vector<QString>& keptPaths)
{
    QSet<QString> kept;
    for (const QString& path : keptPaths) {
        kept.insert(HistoryFileSystem::standardizedPath(path));
    }
    HistoryPromotionMap copy;
    bool changed = false;
    {
        std::lock_guard guard(entriesCacheLock_);
        HistoryPromotionMap filtered;
        for (auto it = copiedEntryPromotions_.constBegin(); it != copiedEntryPromotions_.constEnd(); ++it) {
            if (kept.contains(it.key())) {
                filtered.insert(it.key(), it.value());
            }
        }
        changed = filtered.size() != copiedEntryPromotions_.size();
        copiedEntryPromotions_ = filtered;
        copy = filtered;
    }
    if (changed) {
        persistCopiedEntryPromotions(copy);
    }
}

// The counterpart for single removals: the given paths lose their promotion and the rest stay. The
// file is written after the lock is released, so listing does not wait for the disk.
void HistoryManager::removeCopiedEntryPromotions(const std::vector<QString>& removedPaths)
{
    if (removedPaths.empty()) {
        return;
    }
    HistoryPromotionMap copy;
    bool changed = false;
    {
        std::lock_guard guard(entriesCacheLock_);
        const qsizetype before = copiedEntryPromotions_.size();
        for (const QString& path : removedPaths) {
            copiedEntryPromotions_.remove(HistoryFileSystem::standardizedPath(path));
        }
        changed = copiedEntryPromotions_.size() != before;
        copy = copiedEntryPromotions_;
    }
    if (changed) {
        persistCopiedEntryPromotions(copy);
    }
}

// A file that is missing or unreadable gives an empty map, and the entries then keep their plain
// order by date.
HistoryPromotionMap HistoryManager::loadCopiedEntryPromotions(const QString& path)
{
    const auto bytes = HistoryFileSystem::readFile(path);
    return bytes ? decodeCopiedEntryPromotions(*bytes) : HistoryPromotionMap();
}

HistoryPromotionMap HistoryManager::decodeCopiedEntryPromotions(const QByteArray& bytes)
{
    const auto parsed = HistoryPropertyList::decode(bytes);
    if (!parsed) {
        return {};
    }
    HistoryPromotionMap result;
    for (auto it = parsed->constBegin(); it != parsed->constEnd(); ++it) {
        const auto date = dateFromSeconds(it.value());
        if (!date) {
            // One impossible date voids the whole map; a file that is partly wrong is not used in
            // part.
            return {};
        }
        result.insert(it.key(), *date);
    }
    return result;
}

void HistoryManager::waitUntilIdle()
{
    // The captures are waited for first because they put their writing on queue_. The other way
    // round, this could return with a reference entry still to be written.
    HistoryFileReferences::captureQueue().waitUntilIdle();
    queue_->waitUntilIdle();
}
