/*
 * Feeds arbitrary bytes to the program's readers and aborts when a property they must keep is
 * broken. Refused input is a normal outcome; where a target accepts input, it goes on to check the
 * result, often by writing it and reading it again. The targets return 0 whenever they return at
 * all, which is what FuzzReplayTest expects. Only the settings target keeps something between
 * calls, a temporary folder that it empties each time.
 */
#include "Fuzz/FuzzTargets.h"

#include "Agent/AgentAnnotationDocument.h"
#include "History/Store/HistoryFileReferences.h"
#include "History/Store/HistoryManager.h"
#include "History/Store/HistoryPropertyList.h"
#include "ImageOutput/UntrustedImageInput.h"
#include "Platform/JsonFileUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    // A copy, not raw data: readers may expect the terminating NUL of QByteArray.
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Aborts explicitly instead of using assert, so the checks also hold in builds with NDEBUG, and a
// broken one ends the process as a crash.
void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// Doubles compare by bits, so that a NaN equals itself.
bool sameNumber(double a, double b)
{
    // The second half accepts two NaNs with different bits. Zero and negative zero stay different,
    // although == would call them equal.
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// A missing value equals only another missing one. Doubles are taken out first because the
// variant's own == would call a NaN unequal to itself.
bool sameValue(const std::optional<UserDefaults::Value>& a, const std::optional<UserDefaults::Value>& b)
{
    if (!a || !b) {
        return !a && !b;
    }
    if (std::holds_alternative<double>(*a) && std::holds_alternative<double>(*b)) {
        return sameNumber(std::get<double>(*a), std::get<double>(*b));
    }
    return *a == *b;
}

// Removes hidden and system entries too, so that nothing written for one input can affect the
// next.
void emptyFolder(const QString& folder)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile::remove(dir.filePath(name));
    }
}

} // namespace

namespace FuzzTargets {

int promotions(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = bytesOf(data, size);
    const auto parsed = HistoryPropertyList::decode(bytes);
    if (parsed) {
        // What was read is written back and read again unchanged.
        const auto again = HistoryPropertyList::decode(HistoryPropertyList::encodeBinary(*parsed));
        require(again && again->size() == parsed->size());
        for (auto it = parsed->constBegin(); it != parsed->constEnd(); ++it) {
            // Equal sizes, checked above, together with every key being found again mean that the
            // two maps hold the same entries.
            require(again->contains(it.key()) && sameNumber(again->value(it.key()), it.value()));
        }
    }
    const HistoryPromotionMap map = HistoryManager::decodeCopiedEntryPromotions(bytes);
    // All or nothing: if the plain decoder reads 3 entries, the history reader may return 3 or
    // none, but not 2.
    require(map.isEmpty() || (parsed && map.size() == parsed->size()));
    return 0;
}

int fileReferences(const std::uint8_t* data, std::size_t size)
{
    const auto decoded = HistoryFileReferences::decode(bytesOf(data, size));
    if (!decoded) {
        return 0;
    }
    const auto again = HistoryFileReferences::decode(HistoryFileReferences::encode(*decoded));
    require(again && *again == *decoded);
    if (!decoded->empty()) {
        const HistoryFileReferences list(*decoded);
        // The display name may be empty only if the first file's own name is.
        require(!list.displayName().isEmpty() || decoded->front().name.isEmpty());
        (void)list.typeLabel();
        (void)list.searchText();
    }
    return 0;
}

int settingsFile(const std::uint8_t* data, std::size_t size)
{
    // Kept for the whole process, so a run over many inputs does not create a folder for each of
    // them.
    static QTemporaryDir folder;
    emptyFolder(folder.path());
    const QString path = folder.filePath(QStringLiteral("defaults.json"));
    const QByteArray bytes = bytesOf(data, size);
    {
        // The inner scope closes the file, which flushes it to disk before the settings object
        // reads it.
        QFile file(path);
        require(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    // The keys come from a separate parse with Qt. Input that is not a JSON object gives an empty
    // list, and the loops over the keys then do nothing.
    const QStringList keys = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("values")).toObject().keys();
    const QString marker = QStringLiteral("fuzz.marker");
    const UserDefaults::Kind kinds[] = { UserDefaults::Kind::boolean, UserDefaults::Kind::integer,
        UserDefaults::Kind::number, UserDefaults::Kind::string, UserDefaults::Kind::strings, UserDefaults::Kind::data,
        UserDefaults::Kind::map, UserDefaults::Kind::date };

    // Nothing is written while the file rests: it is not waited for.
    JsonFileUserDefaults first(path, JsonFileUserDefaults::defaultLockWait, std::chrono::milliseconds(0));
    // Each key is read as every type, whatever it holds, because a mismatch must not crash a
    // getter; the results themselves do not matter.
    for (const QString& key : keys) {
        (void)first.boolForKey(key);
        (void)first.integerForKey(key);
        (void)first.doubleForKey(key);
        (void)first.stringForKey(key);
        (void)first.stringArrayForKey(key);
        (void)first.dataForKey(key);
        (void)first.stringListMapForKey(key);
        (void)first.dateForKey(key);
        const auto value = first.object(key);
        for (const UserDefaults::Kind kind : kinds) {
            // Only a value of the kind asked for counts as read in it.
            require(!first.canReadAs(key, kind) || !value || UserDefaults::kindOf(*value) == kind);
        }
    }
    // A file that does not read as settings is never written over; one that
    // does keeps every other key, and every entry it could not read, through
    // a write.
    const bool fileReads = first.canRead(marker);
    first.setBool(marker, true);
    require(first.boolForKey(marker));
    // If the change could not be written, the file must still hold the input byte for byte.
    if (first.hasUnwrittenChanges()) {
        QFile file(path);
        require(file.open(QIODevice::ReadOnly) && file.readAll() == bytes);
        return 0;
    }
    // A write is allowed if the marker was readable before, or if the input already had an entry
    // under that key, which the new value replaces.
    require(fileReads || keys.contains(marker));
    // A second object loads the file afresh, so the checks below compare what is on disk with what
    // the first one holds in memory.
    JsonFileUserDefaults second(path, JsonFileUserDefaults::defaultLockWait, std::chrono::milliseconds(0));
    require(second.boolForKey(marker));
    for (const QString& key : keys) {
        // The marker is left out because it was just overwritten. For other keys, an entry that
        // could not be read must also stay unreadable.
        require(key == marker
            || (sameValue(first.object(key), second.object(key)) && first.canRead(key) == second.canRead(key)));
    }
    return 0;
}

int agentDocument(const std::uint8_t* data, std::size_t size)
{
    try {
        const AgentAnnotationDocument document = AgentAnnotationDocument::decode(bytesOf(data, size));
        document.validate();
    } catch (const std::exception&) {
        // A refused document is the reader doing its work.
    }
    return 0;
}

int untrustedImage(const std::uint8_t* data, std::size_t size)
{
    const auto image = UntrustedImageInput::decodeImage(bytesOf(data, size));
    if (image) {
        require(!image->pixels.isNull());
        // Widened before multiplying: 65536 by 65536 is 2^32, which does not fit in an int.
        require(qint64(image->pixels.width()) * image->pixels.height() <= UntrustedImageInput::maxPixelCount);
    }
    return 0;
}

} // namespace FuzzTargets
