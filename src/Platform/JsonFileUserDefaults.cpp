#include "Platform/JsonFileUserDefaults.h"

#include "Platform/FileDescriptorIO.h"
#include "Platform/FileNameBytes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

// How long a read trusts the cached document before it looks at the file's
// identity again. Writes from this process update the cache directly.
constexpr auto kRecheckInterval = std::chrono::milliseconds(50);
// Settings are a few kilobytes; far more is no settings file.
constexpr qint64 maxFileBytes = 16LL << 20;

struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 mtimeNs = 0;

    bool operator==(const FileIdentity&) const = default;
};

// QLockFile's own waiting backs off to 100 ms and more; writes of settings are
// short, so poll the lock often instead.
// A writer killed between creating its lock file and writing its process
// into it leaves a lock that names no one; Qt would honour it for half a
// minute. Such a file that is older than any writer needs to fill it is stale.
bool isUnnamedLeftover(const QLockFile& lock, const QString& lockPath)
{
    qint64 pid = 0;
    QString host;
    QString app;
    if (lock.getLockInfo(&pid, &host, &app)) {
        return false;
    }
    const QDateTime modified = QFileInfo(lockPath).lastModified();
    return modified.isValid() && modified.msecsTo(QDateTime::currentDateTime()) > 1000;
}

bool acquire(QLockFile& lock, const QString& lockPath, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError || std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        if (isUnnamedLeftover(lock, lockPath)) {
            lock.removeStaleLockFile();
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

FileIdentity identityOf(const QString& path)
{
    struct stat st { };
    if (::stat(FileNameBytes::encode(path).constData(), &st) != 0) {
        return {};
    }
    return { true, st.st_dev, st.st_ino, st.st_size,
        static_cast<qint64>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec };
}

QJsonValue encodeDouble(double value)
{
    if (std::isnan(value)) {
        return QStringLiteral("nan");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    }
    return value;
}

double decodeDouble(const QJsonValue& value)
{
    if (value.isString()) {
        const QString s = value.toString();
        if (s == QLatin1String("inf")) {
            return INFINITY;
        }
        if (s == QLatin1String("-inf")) {
            return -INFINITY;
        }
        return NAN;
    }
    return value.toDouble();
}

QJsonObject encodeValue(const UserDefaults::Value& value)
{
    QJsonObject out;
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                out.insert(QStringLiteral("bool"), v);
            } else if constexpr (std::is_same_v<T, qint64>) {
                out.insert(QStringLiteral("int"), QJsonValue(v));
            } else if constexpr (std::is_same_v<T, double>) {
                out.insert(QStringLiteral("double"), encodeDouble(v));
            } else if constexpr (std::is_same_v<T, QString>) {
                out.insert(QStringLiteral("string"), v);
            } else if constexpr (std::is_same_v<T, QStringList>) {
                out.insert(QStringLiteral("strings"), QJsonArray::fromStringList(v));
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                out.insert(QStringLiteral("data"), QString::fromLatin1(v.toBase64()));
            } else if constexpr (std::is_same_v<T, UserDefaults::StringListMap>) {
                QJsonObject map;
                for (auto it = v.cbegin(); it != v.cend(); ++it) {
                    map.insert(it.key(), QJsonArray::fromStringList(it.value()));
                }
                out.insert(QStringLiteral("map"), map);
            } else if constexpr (std::is_same_v<T, QDateTime>) {
                out.insert(QStringLiteral("date"), v.toUTC().toString(Qt::ISODateWithMs));
            }
        },
        value);
    return out;
}

QStringList toStringList(const QJsonValue& value)
{
    QStringList list;
    for (const QJsonValue& item : value.toArray()) {
        list.append(item.toString());
    }
    return list;
}

bool isStringArray(const QJsonValue& value)
{
    if (!value.isArray()) {
        return false;
    }
    const QJsonArray items = value.toArray();
    return std::all_of(items.begin(), items.end(), [](const QJsonValue& item) { return item.isString(); });
}

std::optional<UserDefaults::Value> decodeValue(const QJsonValue& json)
{
    const QJsonObject obj = json.toObject();
    if (obj.size() != 1) {
        return std::nullopt;
    }
    const QString kind = obj.constBegin().key();
    const QJsonValue v = obj.constBegin().value();
    if (kind == QLatin1String("bool")) {
        return UserDefaults::Value(v.toBool());
    }
    if (kind == QLatin1String("int")) {
        return UserDefaults::Value(static_cast<qint64>(v.toInteger()));
    }
    if (kind == QLatin1String("double")) {
        return UserDefaults::Value(decodeDouble(v));
    }
    if (kind == QLatin1String("string")) {
        return UserDefaults::Value(v.toString());
    }
    if (kind == QLatin1String("strings")) {
        return UserDefaults::Value(toStringList(v));
    }
    if (kind == QLatin1String("data")) {
        return UserDefaults::Value(QByteArray::fromBase64(v.toString().toLatin1()));
    }
    if (kind == QLatin1String("map")) {
        UserDefaults::StringListMap map;
        const QJsonObject m = v.toObject();
        for (auto it = m.constBegin(); it != m.constEnd(); ++it) {
            // A map with anything but lists of strings is no map of ours: its
            // reader falls back to its default and the entry stays as it is.
            if (!isStringArray(it.value())) {
                return std::nullopt;
            }
            map.insert(it.key(), toStringList(it.value()));
        }
        return UserDefaults::Value(map);
    }
    if (kind == QLatin1String("date")) {
        return UserDefaults::Value(QDateTime::fromString(v.toString(), Qt::ISODateWithMs));
    }
    return std::nullopt;
}

} // namespace

struct JsonFileUserDefaults::State {
    QString path;
    std::chrono::milliseconds lockWait { 0 };
    mutable std::mutex mutex;
    // Changes of this process not yet in the file (the lock was busy): the
    // new value, or nothing for a removed key. Applied over every load, and
    // written at the next chance under the lock.
    mutable QHash<QString, std::optional<Value>> pending;
    mutable QHash<QString, Value> values;
    // Entries of kinds this build does not know (a newer version wrote them):
    // written back untouched unless their key is set or removed.
    mutable QJsonObject foreign;
    mutable FileIdentity loaded;
    // The file on disk is not a settings document; a write must first move it
    // out of the way.
    mutable bool unreadable = false;
    // Not even a settings file: a FIFO, a device, a link to one, or far too
    // large. Moved aside at once, so that the program starts with defaults.
    mutable bool notAFile = false;
    mutable std::chrono::steady_clock::time_point lastCheck;
    mutable QString keptAsidePath;

    // Keeps a file that cannot be read as settings under another name, so
    // that the next write starts afresh without destroying it. Only under the
    // cross-process lock: otherwise a good file that another process has just
    // put in place could be the one moved.
    bool keepAside() const
    {
        const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        QString target = path + QStringLiteral(".unreadable-") + stamp;
        for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n) {
            target = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
        }
        // rename(2) moves a link itself and never falls back to copying what
        // a name leads to (a device would never end).
        if (::rename(FileNameBytes::encode(path).constData(), FileNameBytes::encode(target).constData()) != 0) {
            return false;
        }
        keptAsidePath = target;
        return true;
    }

    // At start: what stands at the settings path but cannot be a settings
    // file is moved aside under the lock, never deleted, and said so.
    void setAsideWhatIsNoFile()
    {
        if (!notAFile) {
            return;
        }
        const QString lockPath = path + QStringLiteral(".lock");
        QLockFile lock(lockPath);
        if (!acquire(lock, lockPath, lockWait)) {
            return;
        }
        load();
        if (notAFile && keepAside()) {
            qWarning("vistel: the settings file %s is not a regular file of at most %lld bytes; it was moved to %s "
                     "and the defaults are used",
                qUtf8Printable(path), maxFileBytes, qUtf8Printable(keptAsidePath));
            load();
        }
    }

    // Reads the file into `values`. Must hold `mutex`.
    void load() const
    {
        values.clear();
        foreign = {};
        unreadable = false;
        notAFile = false;
        loaded = identityOf(path);
        if (!loaded.exists) {
            return;
        }
        const auto bytes = FileDescriptorIO::readRegularFile(FileNameBytes::encode(path), maxFileBytes);
        if (!bytes) {
            unreadable = true;
            notAFile = errno == EINVAL || errno == EFBIG;
            return;
        }
        QJsonParseError error {};
        const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
        const QJsonValue root = doc.object().value(QStringLiteral("values"));
        if (error.error != QJsonParseError::NoError || !doc.isObject() || !root.isObject()) {
            unreadable = true;
            return;
        }
        const QJsonObject entries = root.toObject();
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
            if (auto value = decodeValue(it.value())) {
                values.insert(it.key(), std::move(*value));
            } else {
                foreign.insert(it.key(), it.value());
            }
        }
    }

    // Reads the file and lays this process's unwritten changes over it.
    // Must hold `mutex`.
    void loadWithPending() const
    {
        load();
        for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
            apply(it.key(), it.value());
        }
    }

    void apply(const QString& key, const std::optional<Value>& value) const
    {
        foreign.remove(key);
        if (value) {
            values.insert(key, *value);
        } else {
            values.remove(key);
        }
    }

    void refreshIfChanged() const
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastCheck < kRecheckInterval) {
            return;
        }
        lastCheck = now;
        if (!pending.isEmpty() && flush(std::chrono::milliseconds(0))) {
            return;
        }
        if (identityOf(path) != loaded) {
            loadWithPending();
        }
    }

    bool writeFile() const
    {
        const QString folder = QFileInfo(path).absolutePath();
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QJsonObject root = foreign;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            root.insert(it.key(), encodeValue(it.value()));
        }
        QJsonObject doc;
        doc.insert(QStringLiteral("version"), 1);
        doc.insert(QStringLiteral("values"), root);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            return false;
        }
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        file.write(QJsonDocument(doc).toJson(QJsonDocument::Indented));
        if (!file.commit()) {
            return false;
        }
        loaded = identityOf(path);
        lastCheck = std::chrono::steady_clock::now();
        return true;
    }

    // Read-modify-write under the cross-process lock, so that a key written
    // by another process meanwhile is never lost. Without the lock nothing is
    // written: the change stays in memory, pending, until a later write, read
    // or the end of this object gets the lock. Must hold `mutex`.
    bool flush(std::chrono::milliseconds wait) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        const QString lockPath = path + QStringLiteral(".lock");
        QLockFile lock(lockPath);
        if (!acquire(lock, lockPath, wait)) {
            return false;
        }
        loadWithPending();
        if (unreadable && keepAside()) {
            loadWithPending();
        }
        // A file that could not be moved aside is never overwritten.
        const bool written = !unreadable && writeFile();
        if (written) {
            pending.clear();
        }
        lock.unlock();
        return written;
    }

    void change(const QString& key, const std::optional<Value>& value)
    {
        std::lock_guard guard(mutex);
        pending.insert(key, value);
        apply(key, value);
        flush(lockWait);
    }
};

JsonFileUserDefaults::JsonFileUserDefaults(const QString& path, std::chrono::milliseconds lockWait)
    : state_(std::make_unique<State>())
{
    state_->path = path;
    state_->lockWait = lockWait;
    std::lock_guard guard(state_->mutex);
    state_->load();
    state_->setAsideWhatIsNoFile();
    state_->lastCheck = std::chrono::steady_clock::now();
}

JsonFileUserDefaults::~JsonFileUserDefaults()
{
    std::lock_guard guard(state_->mutex);
    if (!state_->pending.isEmpty()) {
        state_->flush(state_->lockWait);
    }
}

std::optional<UserDefaults::Value> JsonFileUserDefaults::object(const QString& key) const
{
    std::lock_guard guard(state_->mutex);
    state_->refreshIfChanged();
    const auto it = state_->values.constFind(key);
    if (it == state_->values.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

void JsonFileUserDefaults::set(const QString& key, const Value& value)
{
    state_->change(key, value);
}

void JsonFileUserDefaults::remove(const QString& key)
{
    state_->change(key, std::nullopt);
}

bool JsonFileUserDefaults::hasUnwrittenChanges() const
{
    std::lock_guard guard(state_->mutex);
    return !state_->pending.isEmpty();
}

QString JsonFileUserDefaults::path() const
{
    return state_->path;
}

QString JsonFileUserDefaults::defaultPath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    return base + QStringLiteral("/vistel/defaults.json");
}
