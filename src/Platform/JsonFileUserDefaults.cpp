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
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// How long a read trusts the cached document before it looks at the file's
// identity again. Writes from this process update the cache directly.
constexpr auto kRecheckInterval = std::chrono::milliseconds(50);
// A file rewritten in place (cut to nothing, then written, as editors and a
// shell's ">" do) reads as damaged until its writer is done. Such a file is
// read again each time it changes, and called damaged only once it has
// rested (restBeforeDamage), or once this much time (or the rest, when
// longer) went by.
constexpr auto kLongestSettle = std::chrono::milliseconds(3000);
// An entry quoted to the user is cut to this many characters.
constexpr qsizetype kQuotedEntryLength = 120;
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

bool isInteger(const QJsonValue& value)
{
    // toInteger() falls back to its argument for anything that is no whole number.
    return value.toInteger(0) == value.toInteger(1);
}

bool isDoubleText(const QJsonValue& value)
{
    const QString s = value.toString();
    return s == QLatin1String("nan") || s == QLatin1String("inf") || s == QLatin1String("-inf");
}

// One entry of the file: a value, an entry this build does not know (a newer
// version may have written it: kept as it is), or a damaged one (no object,
// or a kind it knows with something else than a value of that kind).
struct DecodedEntry {
    std::optional<UserDefaults::Value> value;
    bool damaged = false;
};

DecodedEntry damagedEntry()
{
    return { std::nullopt, true };
}

DecodedEntry decodeEntry(const QJsonValue& json)
{
    if (!json.isObject()) {
        return damagedEntry();
    }
    const QJsonObject obj = json.toObject();
    if (obj.size() != 1) {
        return {};
    }
    const QString kind = obj.constBegin().key();
    const QJsonValue v = obj.constBegin().value();
    using Value = UserDefaults::Value;
    if (kind == QLatin1String("bool")) {
        return v.isBool() ? DecodedEntry { Value(v.toBool()) } : damagedEntry();
    }
    if (kind == QLatin1String("int")) {
        return v.isDouble() && isInteger(v) ? DecodedEntry { Value(static_cast<qint64>(v.toInteger())) }
                                            : damagedEntry();
    }
    if (kind == QLatin1String("double")) {
        return v.isDouble() || isDoubleText(v) ? DecodedEntry { Value(decodeDouble(v)) } : damagedEntry();
    }
    if (kind == QLatin1String("string")) {
        return v.isString() ? DecodedEntry { Value(v.toString()) } : damagedEntry();
    }
    if (kind == QLatin1String("strings")) {
        return isStringArray(v) ? DecodedEntry { Value(toStringList(v)) } : damagedEntry();
    }
    if (kind == QLatin1String("data")) {
        const auto decoded = QByteArray::fromBase64Encoding(
            v.toString().toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        return v.isString() && decoded ? DecodedEntry { Value(*decoded) } : damagedEntry();
    }
    if (kind == QLatin1String("map")) {
        if (!v.isObject()) {
            return damagedEntry();
        }
        UserDefaults::StringListMap map;
        const QJsonObject m = v.toObject();
        for (auto it = m.constBegin(); it != m.constEnd(); ++it) {
            if (!isStringArray(it.value())) {
                return damagedEntry();
            }
            map.insert(it.key(), toStringList(it.value()));
        }
        return { Value(map) };
    }
    if (kind == QLatin1String("date")) {
        const QDateTime date = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        return v.isString() && date.isValid() ? DecodedEntry { Value(date) } : damagedEntry();
    }
    return {};
}

QString kindDescription(UserDefaults::Kind kind)
{
    switch (kind) {
    case UserDefaults::Kind::boolean:
        return QStringLiteral("true or false");
    case UserDefaults::Kind::integer:
        return QStringLiteral("a whole number");
    case UserDefaults::Kind::number:
        return QStringLiteral("a number");
    case UserDefaults::Kind::string:
        return QStringLiteral("a text");
    case UserDefaults::Kind::strings:
        return QStringLiteral("a list of texts");
    case UserDefaults::Kind::data:
        return QStringLiteral("data");
    case UserDefaults::Kind::map:
        return QStringLiteral("lists of texts by name");
    case UserDefaults::Kind::date:
        return QStringLiteral("a date");
    }
    return {};
}

// An entry as the file holds it, on one line and cut short.
QString quotedEntry(const QString& key, const QJsonValue& entry)
{
    QJsonObject wrapper;
    wrapper.insert(key, entry);
    QString text = QString::fromUtf8(QJsonDocument(wrapper).toJson(QJsonDocument::Compact));
    text = text.mid(1, text.size() - 2);
    if (text.size() > kQuotedEntryLength) {
        text = text.left(kQuotedEntryLength) + QChar(0x2026);
    }
    return text;
}

// "line 3, column 12" of a byte offset into the text.
QString placeOf(const QByteArray& bytes, int offset)
{
    const QByteArray before = bytes.left(offset);
    const qsizetype line = before.count('\n') + 1;
    const qsizetype column = QString::fromUtf8(before.mid(before.lastIndexOf('\n') + 1)).size() + 1;
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

} // namespace

struct JsonFileUserDefaults::State {
    QString path;
    std::chrono::milliseconds lockWait { 0 };
    std::chrono::milliseconds restBeforeDamage { 0 };
    mutable std::mutex mutex;
    // Changes of this process not yet in the file (the lock was busy, or the
    // file is damaged): the new value, or nothing for a removed key. Applied
    // over every load, and written at the next chance under the lock.
    mutable QHash<QString, std::optional<Value>> pending;
    // What the last readable document held, with the pending changes laid
    // over it: a file that cannot be read changes none of it.
    mutable QHash<QString, Value> values;
    // Entries of kinds this build does not know (a newer version wrote them):
    // written back untouched unless their key is set or removed.
    mutable QJsonObject foreign;
    // Entries of the last readable document that cannot be read.
    mutable QSet<QString> damagedKeys;
    // Why the file on disk cannot be read as a settings document; empty
    // when it can (or there is none). Such a file is never written over.
    mutable QString fileDamage;
    // Whether `values` are what the user stored: false from a start that
    // found no readable settings file until a readable one is read.
    mutable bool known = false;
    // Not even a settings file: a FIFO, a device, a folder, a link to one, or
    // far too large. Moved aside at once, so that the program can start.
    mutable bool notAFile = false;
    mutable bool setAsideAtStart = false;
    // While the constructor runs, which tells of such a path once it is moved.
    mutable bool starting = true;
    mutable FileIdentity loaded;
    mutable std::chrono::steady_clock::time_point lastCheck;
    mutable QString keptAsidePath;
    // Damage is told once each time it appears.
    mutable bool damaged = false;
    // The file as it was when it was last found damaged after resting: it is
    // not waited for again.
    mutable FileIdentity restedDamage;
    // Entries told as no value of their key's kind, as they were quoted.
    mutable QHash<QString, QString> toldEntries;
    mutable std::optional<Damage> untold;
    std::function<void(const Damage&)> damageHandler;

    bool isDamaged() const { return !fileDamage.isEmpty() || !damagedKeys.isEmpty(); }

    // Whether a write would replace something unread: a file that is no
    // settings document, or an entry that is damaged and not set anew.
    bool mustNotWrite() const
    {
        if (!fileDamage.isEmpty()) {
            return true;
        }
        return std::any_of(
            damagedKeys.cbegin(), damagedKeys.cend(), [this](const QString& key) { return !pending.contains(key); });
    }

    // Keeps a path that cannot hold settings under another name. Only under
    // the cross-process lock: otherwise a good file that another process has
    // just put in place could be the one moved.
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
            noteDamage();
            return;
        }
        load();
        if (!notAFile) {
            return;
        }
        if (!keepAside()) {
            noteDamage();
            return;
        }
        const Damage damage { path, fileDamage, keptAsidePath, {} };
        setAsideAtStart = true;
        load();
        tell(damage);
    }

    // Only the handler tells of a file left as it is: an agent command, which
    // sets none, keeps its standard error for its own answer.
    void tell(const Damage& damage) const
    {
        if (!damage.setAsidePath.isEmpty()) {
            qWarning("vistel: the settings file %s cannot be read (%s); it was moved to %s and the defaults are used",
                qUtf8Printable(damage.path), qUtf8Printable(damage.detail), qUtf8Printable(damage.setAsidePath));
        }
        untold = damage;
    }

    // Tells of damage the last load found where there was none before.
    void noteDamage() const
    {
        const bool now = isDamaged();
        if (now && !damaged) {
            tell({ path,
                fileDamage.isEmpty() ? QStringLiteral("entries that cannot be read: %1").arg(sortedDamagedKeys())
                                     : fileDamage,
                {}, {} });
        }
        damaged = now;
    }

    QString sortedDamagedKeys() const
    {
        QStringList keys(damagedKeys.cbegin(), damagedKeys.cend());
        keys.sort();
        return keys.join(QStringLiteral(", "));
    }

    // Reads the file. A readable document (or none at all) replaces what
    // was read before; a file that cannot be read changes nothing but says
    // why in `fileDamage`. Must hold `mutex`.
    void load() const
    {
        const auto began = std::chrono::steady_clock::now();
        for (;;) {
            notAFile = false;
            loaded = identityOf(path);
            if (!loaded.exists) {
                take({}, {}, {});
                known = known || !setAsideAtStart;
                return;
            }
            const auto bytes = FileDescriptorIO::readRegularFile(FileNameBytes::encode(path), maxFileBytes);
            if (!bytes) {
                const int why = errno;
                notAFile = why == EINVAL || why == EFBIG;
                fileDamage = why == EINVAL ? QStringLiteral("it is no regular file")
                    : why == EFBIG         ? QStringLiteral("it is larger than %1 bytes").arg(maxFileBytes)
                                           : QString::fromLocal8Bit(std::strerror(why));
                // At start such a path is moved aside, and told so then.
                if (!(notAFile && starting)) {
                    noteDamage();
                }
                return;
            }
            QJsonParseError error {};
            const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
            const QJsonValue root = doc.object().value(QStringLiteral("values"));
            if (error.error == QJsonParseError::NoError && doc.isObject() && root.isObject()) {
                takeEntries(root.toObject());
                return;
            }
            if (changesBeforeResting(began)) {
                continue;
            }
            restedDamage = loaded;
            fileDamage = bytes->isEmpty() ? QStringLiteral("it is empty")
                : error.error != QJsonParseError::NoError
                ? placeOf(*bytes, error.offset) + QStringLiteral(": ") + error.errorString()
                : QStringLiteral("it holds no object of settings under \"values\"");
            noteDamage();
            return;
        }
    }

    // Whether the file read last changes before it has rested (then it is
    // read again); false at once for a damaged file that rested before.
    bool changesBeforeResting(std::chrono::steady_clock::time_point began) const
    {
        if (loaded == restedDamage) {
            return false;
        }
        const auto restingSince = std::chrono::steady_clock::now();
        const auto longest = std::max<std::chrono::steady_clock::duration>(kLongestSettle, restBeforeDamage);
        for (auto now = restingSince; now - restingSince < restBeforeDamage && now - began < longest;
             now = std::chrono::steady_clock::now()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (identityOf(path) != loaded) {
                return true;
            }
        }
        return false;
    }

    void takeEntries(const QJsonObject& entries) const
    {
        QHash<QString, Value> read;
        QJsonObject unknown;
        QSet<QString> unreadable;
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
            DecodedEntry entry = decodeEntry(it.value());
            if (entry.value) {
                read.insert(it.key(), std::move(*entry.value));
            } else {
                unknown.insert(it.key(), it.value());
                if (entry.damaged) {
                    unreadable.insert(it.key());
                }
            }
        }
        take(std::move(read), std::move(unknown), std::move(unreadable));
        known = true;
    }

    void take(QHash<QString, Value> read, QJsonObject unknown, QSet<QString> unreadable) const
    {
        values = std::move(read);
        foreign = std::move(unknown);
        damagedKeys = std::move(unreadable);
        fileDamage.clear();
        noteDamage();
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
        const bool changed = identityOf(path) != loaded;
        // A damaged file is looked at again only once it changed on disk.
        if (!pending.isEmpty() && (changed || !mustNotWrite()) && flush(std::chrono::milliseconds(0))) {
            return;
        }
        if (changed) {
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
        damagedKeys.clear();
        damaged = false;
        return true;
    }

    // Read-modify-write under the cross-process lock, so that a key written
    // by another process meanwhile is never lost. Without the lock nothing is
    // written: the change stays in memory, pending, until a later write, read
    // or the end of this object gets the lock. A file that cannot be read is
    // never written over: the change stays pending until it is mended.
    // Must hold `mutex`.
    bool flush(std::chrono::milliseconds wait) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        const QString lockPath = path + QStringLiteral(".lock");
        QLockFile lock(lockPath);
        if (!acquire(lock, lockPath, wait)) {
            return false;
        }
        loadWithPending();
        const bool written = !mustNotWrite() && writeFile();
        if (written) {
            pending.clear();
        }
        lock.unlock();
        return written;
    }

    void change(const QString& key, const std::optional<Value>& value)
    {
        pending.insert(key, value);
        apply(key, value);
        flush(lockWait);
    }

    // An entry that cannot be read (a damaged one among them) stays in
    // `foreign`, and with it in the file.
    bool canRead(const QString& key) const
    {
        if (pending.contains(key)) {
            return true;
        }
        return known && !foreign.contains(key);
    }

    bool canReadAs(const QString& key, Kind kind) const
    {
        if (pending.contains(key)) {
            toldEntries.remove(key);
            return true;
        }
        if (!known) {
            return false; // told with the file's damage
        }
        if (damagedKeys.contains(key)) {
            return false; // told with the rest of the file's damage
        }
        QJsonValue entry;
        if (foreign.contains(key)) {
            entry = foreign.value(key);
        } else if (const auto it = values.constFind(key); it != values.constEnd() && kindOf(*it) != kind) {
            entry = encodeValue(*it);
        } else {
            toldEntries.remove(key);
            return true;
        }
        tellEntry(key, entry, kind);
        return false;
    }

    // Tells once of an entry that reads, but not as its key's kind.
    void tellEntry(const QString& key, const QJsonValue& entry, Kind kind) const
    {
        const QString quoted = quotedEntry(key, entry);
        if (toldEntries.value(key) == quoted) {
            return;
        }
        toldEntries.insert(key, quoted);
        tell({ path, QStringLiteral("%1 is not %2").arg(quoted, kindDescription(kind)), {}, key });
    }

    // Hands damage not told yet to the handler. Called without `mutex`.
    void tellHandler()
    {
        std::optional<Damage> damage;
        std::function<void(const Damage&)> handler;
        {
            std::lock_guard guard(mutex);
            if (!untold || !damageHandler) {
                return;
            }
            damage = std::exchange(untold, std::nullopt);
            handler = damageHandler;
        }
        handler(*damage);
    }
};

JsonFileUserDefaults::JsonFileUserDefaults(
    const QString& path, std::chrono::milliseconds lockWait, std::chrono::milliseconds restBeforeDamage)
    : state_(std::make_unique<State>())
{
    state_->path = path;
    state_->lockWait = lockWait;
    state_->restBeforeDamage = restBeforeDamage;
    std::lock_guard guard(state_->mutex);
    state_->load();
    state_->setAsideWhatIsNoFile();
    state_->starting = false;
    state_->lastCheck = std::chrono::steady_clock::now();
}

JsonFileUserDefaults::~JsonFileUserDefaults()
{
    std::lock_guard guard(state_->mutex);
    if (!state_->pending.isEmpty() && !state_->flush(state_->lockWait) && state_->mustNotWrite()) {
        qWarning("vistel: settings changed in this run are not kept: the settings file %s cannot be read",
            qUtf8Printable(state_->path));
    }
}

std::optional<UserDefaults::Value> JsonFileUserDefaults::object(const QString& key) const
{
    std::optional<Value> value;
    {
        std::lock_guard guard(state_->mutex);
        state_->refreshIfChanged();
        const auto it = state_->values.constFind(key);
        if (it != state_->values.constEnd()) {
            value = *it;
        }
    }
    state_->tellHandler();
    return value;
}

bool JsonFileUserDefaults::canRead(const QString& key) const
{
    bool readable = false;
    {
        std::lock_guard guard(state_->mutex);
        state_->refreshIfChanged();
        readable = state_->canRead(key);
    }
    state_->tellHandler();
    return readable;
}

bool JsonFileUserDefaults::canReadAs(const QString& key, Kind kind) const
{
    bool readable = false;
    {
        std::lock_guard guard(state_->mutex);
        state_->refreshIfChanged();
        readable = state_->canReadAs(key, kind);
    }
    state_->tellHandler();
    return readable;
}

void JsonFileUserDefaults::set(const QString& key, const Value& value)
{
    {
        std::lock_guard guard(state_->mutex);
        state_->change(key, value);
    }
    state_->tellHandler();
}

void JsonFileUserDefaults::remove(const QString& key)
{
    {
        std::lock_guard guard(state_->mutex);
        state_->change(key, std::nullopt);
    }
    state_->tellHandler();
}

void JsonFileUserDefaults::setDamageHandler(std::function<void(const Damage&)> handler)
{
    {
        std::lock_guard guard(state_->mutex);
        state_->damageHandler = std::move(handler);
    }
    state_->tellHandler();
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
