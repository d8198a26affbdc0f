#include "History/Store/HistoryTextContent.h"

#include "History/Store/HistoryFileSystem.h"
#include "History/Store/LruCostCache.h"
#include "Platform/FileNameBytes.h"
#include "Platform/ExtendedAttributes.h"
#include "Platform/MainThread.h"
#include "Platform/PrivateFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QThread>
#include <QThreadPool>

#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Least recently used texts, bounded by count and by UTF-8 bytes. A text over
// the byte bound is not kept at all. Every save of a file raises that file's
// epoch; a text read from disk is kept only when no save finished since the
// read began, so a read that saw the old content never hides the new one.
class TextCache {
public:
    static constexpr size_t countLimit = 512;
    static constexpr qint64 costLimit = 8388608;

    std::optional<QString> value(const QString& key) const { return texts_.value(key); }

    quint64 epoch(const QString& key) const
    {
        std::lock_guard guard(epochLock_);
        return epochs_.value(key);
    }

    // A text just read from the file, read when the key had this epoch.
    void insertRead(const QString& key, const QString& text, qint64 cost, quint64 readEpoch)
    {
        std::lock_guard guard(epochLock_);
        if (epochs_.value(key) == readEpoch) {
            insertLocked(key, text, cost);
        }
    }

    // The text a save has just put in the file.
    void insertSaved(const QString& key, const QString& text, qint64 cost)
    {
        std::lock_guard guard(epochLock_);
        ++epochs_[key];
        insertLocked(key, text, cost);
    }

    void clear() { texts_.clear(); }

private:
    void insertLocked(const QString& key, const QString& text, qint64 cost)
    {
        if (cost > costLimit) {
            texts_.remove(key);
            return;
        }
        texts_.insert(key, text, cost);
    }

    LruCostCache<QString> texts_ { countLimit, costLimit };
    mutable std::mutex epochLock_;
    QHash<QString, quint64> epochs_; // only files saved in this run
};

TextCache& sharedCache()
{
    static TextCache cache;
    return cache;
}

} // namespace

HistoryTextSaveError::HistoryTextSaveError(Reason reason, int posixCode)
    : reason_(reason)
    , posixCode_(posixCode)
{
}

QString HistoryTextSaveError::localizationKey() const
{
    switch (reason_) {
    case Reason::emptyText:
        return QStringLiteral("historyTextSaveEmpty");
    case Reason::textTooLong:
        return QStringLiteral("historyTextSaveTooLong");
    default:
        return QStringLiteral("historyTextSaveFailed");
    }
}

const char* HistoryTextSaveError::what() const noexcept
{
    switch (reason_) {
    case Reason::emptyText:
        return "empty text";
    case Reason::textTooLong:
        return "text too long";
    case Reason::entryMissing:
        return "entry file missing";
    case Reason::writeFailed:
        return "write failed";
    case Reason::attributesNotKept:
        return "extended attributes could not be kept";
    case Reason::replaceFailed:
        return "replace failed";
    }
    return "save failed";
}

HistoryTextContent::HistoryTextContent(QUrl fileURL, ExtendedAttributes& attributes)
    : fileURL_(std::move(fileURL))
    , attributes_(&attributes)
{
}

QString HistoryTextContent::cacheKey() const
{
    return HistoryFileSystem::standardizedPath(fileURL_);
}

std::optional<QString> HistoryTextContent::loadedValue() const
{
    std::lock_guard guard(lock_);
    return sharedCache().value(cacheKey());
}

QString HistoryTextContent::value() const
{
    std::lock_guard guard(lock_);
    const QString key = cacheKey();
    if (auto cached = sharedCache().value(key)) {
        return *cached;
    }
    const quint64 epoch = sharedCache().epoch(key);
    QString text;
    QByteArray bytes;
    if (auto read = HistoryFileSystem::readFile(key)) {
        bytes = std::move(*read);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = decoder.decode(bytes);
        if (decoder.hasError()) {
            text.clear();
            bytes.clear();
        }
    }
    sharedCache().insertRead(key, text, bytes.size(), epoch);
    return text;
}

void HistoryTextContent::load(QObject* context, std::function<void(const QString&)> completion) const
{
    // Taken here, before any wait in which the context could go.
    const MainThread::Delivery delivery(context);
    if (auto cached = loadedValue()) {
        if (context && MainThread::isCurrent()) {
            completion(*cached);
        } else {
            delivery.post([completion = std::move(completion), text = *cached] { completion(text); });
        }
        return;
    }
    // Keep the file URL rather than this object: an entry may die before the read.
    auto self = std::make_shared<HistoryTextContent>(fileURL_, *attributes_);
    loadQueue().start([self, delivery, completion = std::move(completion)]() mutable {
        delivery.post([completion = std::move(completion), text = self->value()] { completion(text); });
    });
}

void HistoryTextContent::preload() const
{
    if (loadedValue()) {
        return;
    }
    auto self = std::make_shared<HistoryTextContent>(fileURL_, *attributes_);
    loadQueue().start([self] { (void)self->value(); });
}

void HistoryTextContent::save(const QString& text)
{
    using Reason = HistoryTextSaveError::Reason;
    std::lock_guard guard(lock_);
    const QByteArray bytes = text.toUtf8();
    // An empty or oversized text would be an entry that listing hides or
    // retention deletes: refuse it and keep the entry as it is.
    if (bytes.isEmpty()) {
        throw HistoryTextSaveError(Reason::emptyText, 0);
    }
    if (bytes.size() > maximumBytes) {
        throw HistoryTextSaveError(Reason::textTooLong, 0);
    }
    const QString path = cacheKey();
    const QByteArray nativePath = FileNameBytes::encode(path);
    struct stat original { };
    if (::lstat(nativePath.constData(), &original) != 0 || !S_ISREG(original.st_mode)) {
        throw HistoryTextSaveError(Reason::entryMissing, errno ? errno : ENOENT);
    }

    const QFileInfo info(path);
    PrivateFileWriter writer(info.absolutePath(), original.st_mode & 0777);
    if (!writer.write(bytes) || !writer.finish()) {
        throw HistoryTextSaveError(Reason::writeFailed, writer.error());
    }
    // The favourite mark and the cloud link travel with the new content.
    for (const QString& name : attributes_->names(path)) {
        const auto value = attributes_->value(path, name);
        if (!value || !attributes_->setValue(writer.temporaryPath(), name, *value)) {
            throw HistoryTextSaveError(Reason::attributesNotKept, EIO);
        }
    }
    if (!writer.publishReplacing(info.fileName())) {
        throw HistoryTextSaveError(Reason::replaceFailed, writer.error());
    }
    sharedCache().insertSaved(path, text, bytes.size());
}

QThreadPool& HistoryTextContent::loadQueue()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setObjectName(QStringLiteral("vistel.historyTextContent"));
        p->setThreadPriority(QThread::LowPriority);
        return p;
    }();
    return *pool;
}

void HistoryTextContent::clearCache()
{
    sharedCache().clear();
}
