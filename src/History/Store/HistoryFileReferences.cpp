/*
 * Describes copied files so that they can be found again later, and stores such lists as JSON. A
 * Reference built from a URL records path, name, type and a bookmark; encode and decode carry it
 * through the file, and resolve turns it back into the file's present location. The list's resolve
 * keeps its latest result under a mutex, and displayName reads that result instead of going to the
 * disk. resolveTransfer does the lookups for a set of history entries on a queue and hands the
 * combined URLs to the given context.
 */
#include "History/Store/HistoryFileReferences.h"

#include "History/Store/HistoryFileSystem.h"
#include "History/Store/HistoryOperationQueue.h"
#include "Platform/FileNameBytes.h"
#include "Platform/MainThread.h"
#include "Platform/UniqueDir.h"
#include "Utilities/Localizer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>

#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void appendEscaped(QByteArray& out, char16_t unit)
{
    out += QByteArray("\\u") + QByteArray::number(int(unit), 16).rightJustified(4, '0');
}

// JSON text in UTF-8. Characters above U+FFFF arrive as surrogate pairs and
// are written as one four-byte character; a lone surrogate (no character on
// its own) is escaped, so that it reads back exactly as it was.
void appendJsonString(QByteArray& out, const QString& text)
{
    out += '"';
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        switch (c) {
        case u'"':
            out += "\\\"";
            continue;
        case u'\\':
            out += "\\\\";
            continue;
        case u'\n':
            out += "\\n";
            continue;
        case u'\r':
            out += "\\r";
            continue;
        case u'\t':
            out += "\\t";
            continue;
        case u'\b':
            out += "\\b";
            continue;
        case u'\f':
            out += "\\f";
            continue;
        default:
            break;
        }
        // JSON allows no raw control characters in a string; those without a short form above are
        // written by number.
        if (c < 0x20) {
            appendEscaped(out, c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            // Both halves are converted together, since neither half has a UTF-8 form of its own.
            out += QStringView(text).mid(i, 2).toUtf8();
            // Steps over the low half, which has just been written.
            ++i;
        } else if (QChar::isSurrogate(c)) {
            appendEscaped(out, c);
        } else {
            out += QStringView(text).mid(i, 1).toUtf8();
        }
    }
    out += '"';
}

// Knows the home trash by its location and the trash folders of other volumes by name at any
// depth, as in "/mnt/usb/.Trash-1000/files/a.txt". The slash at the end of the home prefix keeps a
// neighbour such as "Trash2" out.
bool isInTrash(const QString& path)
{
    const QString homeTrash
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/");
    if (path.startsWith(homeTrash)) {
        return true;
    }
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part == QLatin1String(".Trashes") || part == QLatin1String(".Trash")
            || part.startsWith(QLatin1String(".Trash-"))) {
            return true;
        }
    }
    return false;
}

// A bookmark is the file's canonical path, a NUL and "device:inode" of the
// file (bookmarks of older versions hold the path alone). The identity finds
// the file again after it was renamed inside its folder.
QByteArray makeBookmark(const QString& canonicalPath)
{
    QByteArray bookmark = FileNameBytes::encode(canonicalPath);
    struct stat st { };
    if (::stat(bookmark.constData(), &st) == 0) {
        // A path cannot contain a NUL, so the first one surely ends it. If the file cannot be
        // examined, the bookmark is the bare path, a form that resolveBookmark accepts.
        bookmark += '\0' + QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino));
    }
    return bookmark;
}

// Both numbers are compared, because an inode number is unique only within its device.
bool hasIdentity(const QByteArray& nativePath, quint64 device, quint64 inode)
{
    struct stat st { };
    return ::stat(nativePath.constData(), &st) == 0 && quint64(st.st_dev) == device && quint64(st.st_ino) == inode;
}

// The path of the file with this identity in the folder, if it is there.
std::optional<QByteArray> findInFolder(const QByteArray& folder, quint64 device, quint64 inode)
{
    const UniqueDir dir(::opendir(folder.constData()));
    if (!dir.isValid()) {
        return std::nullopt;
    }
    std::optional<QByteArray> found;
    while (const dirent* item = ::readdir(dir.get())) {
        // For the root folder the name follows a single slash: "/a.txt", not "//a.txt".
        const QByteArray path = (folder == "/" ? QByteArray() : folder) + '/' + item->d_name;
        // The inode number from the listing costs nothing and rules out nearly all names; only a
        // match is worth a stat, which also checks the device.
        if (quint64(item->d_ino) == inode && hasIdentity(path, device, inode)) {
            found = path;
            break;
        }
    }
    return found;
}

// The file a bookmark leads to: the same file at its path, else that file
// under another name in the same folder, else whatever file now has the path
// (a program that saves by replacing gives its file a new identity). A file
// that left its folder, or is gone, is not found.
std::optional<QString> resolveBookmark(const QByteArray& bookmark)
{
    // For "/a/b.txt", a NUL and "66:1234" this gives the path "/a/b.txt", device 66 and inode
    // 1234.
    const qsizetype separator = bookmark.indexOf('\0');
    const QByteArray nativePath = separator < 0 ? bookmark : bookmark.left(separator);
    if (nativePath.isEmpty()) {
        return std::nullopt;
    }
    // With no identity to compare, the path is returned unchecked; Reference::resolve tests
    // whether it exists.
    if (separator < 0) {
        return FileNameBytes::decode(nativePath);
    }
    const QList<QByteArray> parts = bookmark.mid(separator + 1).split(':');
    bool deviceOk = false;
    bool inodeOk = false;
    const quint64 device = parts.size() == 2 ? parts[0].toULongLong(&deviceOk) : 0;
    const quint64 inode = parts.size() == 2 ? parts[1].toULongLong(&inodeOk) : 0;
    // An identity that is not exactly two numbers is ignored and the path used alone. The usual
    // case, a file still in its place, also ends here without a folder search.
    if (!deviceOk || !inodeOk || hasIdentity(nativePath, device, inode)) {
        return FileNameBytes::decode(nativePath);
    }
    const qsizetype slash = nativePath.lastIndexOf('/');
    if (slash >= 0) {
        // For a file directly under the root, such as "/b.txt", the part before the slash is empty
        // and the folder to search is "/".
        const QByteArray folder = slash == 0 ? QByteArray() : nativePath.left(slash);
        if (const auto renamed = findInFolder(folder.isEmpty() ? QByteArray("/") : folder, device, inode)) {
            return FileNameBytes::decode(*renamed);
        }
    }
    // Comes last on purpose: if the file was renamed and another took its old name, the renamed
    // one must win.
    struct stat st { };
    if (::stat(nativePath.constData(), &st) == 0) {
        return FileNameBytes::decode(nativePath);
    }
    return std::nullopt;
}

// Tries the extension, then the description of the MIME type, then a general word. "report.pdf"
// gives "PDF"; a longer extension is cut to ten characters to keep the label short.
QString labelFor(const HistoryFileReferences::Reference& reference)
{
    if (reference.isDirectory) {
        return Localizer::string(QStringLiteral("historyPanelFolder"));
    }
    const QString extension = QFileInfo(reference.path).suffix();
    if (!extension.isEmpty()) {
        return extension.left(10).toUpper();
    }
    if (reference.typeIdentifier) {
        const QMimeType type = QMimeDatabase().mimeTypeForName(*reference.typeIdentifier);
        if (type.isValid() && !type.comment().isEmpty()) {
            return type.comment();
        }
    }
    return Localizer::string(QStringLiteral("historyPanelFilterFiles"));
}

QMimeType typeOf(const QString& path, const struct stat& info)
{
    const QMimeDatabase types;
    if (S_ISDIR(info.st_mode)) {
        return types.mimeTypeForName(QStringLiteral("inode/directory"));
    }
    QFile file;
    // Only a regular file is opened to look at its content, since opening a named pipe can block
    // until something writes to it. Others are judged by name alone.
    if (S_ISREG(info.st_mode) && FileNameBytes::openForReading(file, path)) {
        return types.mimeTypeForFileNameAndData(path, &file);
    }
    return types.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
}

} // namespace

// Path and name are taken from the URL alone; type, folder flag and bookmark need a file that can
// be examined. Without one the reference is still usable, but it can be resolved only by its path.
HistoryFileReferences::Reference::Reference(const QUrl& url)
{
    path = FileNameBytes::localPath(url);
    QString trimmed = path;
    // A folder's URL may end in a slash, which would leave the file name empty: "/a/b/" is cut to
    // "/a/b" and named "b". The root "/" keeps its slash.
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/'))) {
        trimmed.chop(1);
    }
    name = QFileInfo(trimmed).fileName();
    // By the name's exact bytes: QFileInfo would miss a name that is no UTF-8.
    const QByteArray native = FileNameBytes::encode(path);
    struct stat info { };
    if (::stat(native.constData(), &info) == 0) {
        isDirectory = S_ISDIR(info.st_mode);
        const QMimeType type = typeOf(path, info);
        if (type.isValid()) {
            typeIdentifier = type.name();
        }
        // The bookmark follows symbolic links to the real file, while path keeps the form that was
        // copied. realpath allocates the result, so it has to be released with free.
        if (char* canonical = ::realpath(native.constData(), nullptr)) {
            bookmark = makeBookmark(FileNameBytes::decode(QByteArray(canonical)));
            ::free(canonical);
        }
    }
}

// Gives a URL only for a file that exists now, can be read and is not in the trash. It reads the
// disk, so it may be slow on a network volume.
std::optional<QUrl> HistoryFileReferences::Reference::resolve() const
{
    std::optional<QString> located = path;
    // The bookmark's answer replaces the stored path even when it finds nothing; path counts only
    // where there is no bookmark.
    if (bookmark) {
        located = resolveBookmark(*bookmark);
    }
    if (!located) {
        return std::nullopt;
    }
    const QString& candidate = *located;
    // A file moved to the trash counts as gone although it still exists. A relative path is
    // refused, as its meaning would depend on the working directory.
    if (candidate.isEmpty() || !QDir::isAbsolutePath(candidate) || isInTrash(candidate)) {
        return std::nullopt;
    }
    const QByteArray native = FileNameBytes::encode(candidate);
    struct stat st { };
    if (::stat(native.constData(), &st) != 0) {
        return std::nullopt;
    }
    // A file that is there but cannot be read is treated like a missing one.
    if (::access(native.constData(), R_OK) != 0) {
        return std::nullopt;
    }
    return QUrl::fromLocalFile(candidate);
}

HistoryFileReferences::HistoryFileReferences(std::vector<Reference> references)
    : references_(std::move(references))
{
}

std::optional<HistoryFileReferences::Resolution> HistoryFileReferences::resolution() const
{
    std::lock_guard guard(lock_);
    return resolution_;
}

// Looks up each reference afresh and stores the outcome for later readers. Missing files are left
// out of urls but still counted: three references with one gone give a totalCount of 3 and two
// URLs.
HistoryFileReferences::Resolution HistoryFileReferences::resolve()
{
    Resolution result;
    result.totalCount = int(references_.size());
    for (const Reference& reference : references_) {
        if (auto url = reference.resolve()) {
            result.urls.append(*url);
        }
    }
    // Taken only after the lookups, so that a thread asking for the last resolution does not wait
    // for the disk.
    std::lock_guard guard(lock_);
    resolution_ = result;
    return result;
}

// Names the first file and counts the rest: three files give "a.txt +2". After a complete
// resolution the name is the one found on disk, so a renamed file shows its new name; before that
// it is the name stored at copying.
QString HistoryFileReferences::displayName() const
{
    if (references_.empty()) {
        return Localizer::string(QStringLiteral("historyPanelFilterFiles"));
    }
    QString base = references_.front().name;
    if (const auto stored = resolution(); stored && stored->isComplete()) {
        base = QFileInfo(stored->urls.front().toLocalFile()).fileName();
    }
    if (references_.size() == 1) {
        return base;
    }
    return base + QStringLiteral(" +") + QString::number(references_.size() - 1);
}

// Three PDF files give "PDF" with a count of 3. As soon as one label differs from the first, the
// general word for files stands for them all, with the same count. A single file has no count.
QString HistoryFileReferences::typeLabel() const
{
    if (references_.empty()) {
        return Localizer::string(QStringLiteral("historyPanelFilterFiles"));
    }
    QString label = labelFor(references_.front());
    for (size_t i = 1; i < references_.size(); ++i) {
        if (labelFor(references_[i]) != label) {
            label = Localizer::string(QStringLiteral("historyPanelFilterFiles"));
            break;
        }
    }
    if (references_.size() == 1) {
        return label;
    }
    return label + QStringLiteral(" \u00D7") + QString::number(references_.size());
}

// One line per file with its name and stored path, so a search can match a folder name as well. It
// uses the stored values and is not affected by a later rename.
QString HistoryFileReferences::searchText() const
{
    QStringList lines;
    lines.reserve(qsizetype(references_.size()));
    for (const Reference& reference : references_) {
        lines.append(reference.name + QLatin1Char(' ') + reference.path);
    }
    return lines.join(QLatin1Char('\n'));
}

// Written by hand so that keys keep a fixed order and lone surrogates survive. A missing bookmark
// or type is left out entirely, which decode reads back as not set.
QByteArray HistoryFileReferences::encode(const std::vector<Reference>& references)
{
    QByteArray out = "[";
    bool first = true;
    for (const Reference& reference : references) {
        if (!first) {
            out += ',';
        }
        first = false;
        out += "{\"path\":";
        appendJsonString(out, reference.path);
        if (reference.bookmark) {
            // A bookmark contains a NUL and raw name bytes that need not be UTF-8. Base64 turns it
            // into plain ASCII that needs no escaping.
            out += ",\"bookmark\":\"" + reference.bookmark->toBase64() + '"';
        }
        out += ",\"name\":";
        appendJsonString(out, reference.name);
        if (reference.typeIdentifier) {
            out += ",\"typeIdentifier\":";
            appendJsonString(out, *reference.typeIdentifier);
        }
        out += reference.isDirectory ? ",\"isDirectory\":true}" : ",\"isDirectory\":false}";
    }
    out += ']';
    return out;
}

// All or nothing: one bad element rejects the whole list, so a caller never gets part of it
// unawares. Unknown keys are ignored, and an empty array gives an empty list, not a failure.
std::optional<std::vector<HistoryFileReferences::Reference>> HistoryFileReferences::decode(const QByteArray& json)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return std::nullopt;
    }
    std::vector<Reference> result;
    const QJsonArray array = document.array();
    result.reserve(size_t(array.size()));
    for (const QJsonValue& element : array) {
        if (!element.isObject()) {
            return std::nullopt;
        }
        const QJsonObject object = element.toObject();
        const QJsonValue path = object.value(QLatin1String("path"));
        const QJsonValue name = object.value(QLatin1String("name"));
        const QJsonValue isDirectory = object.value(QLatin1String("isDirectory"));
        const QJsonValue bookmark = object.value(QLatin1String("bookmark"));
        const QJsonValue type = object.value(QLatin1String("typeIdentifier"));
        // These three are required with the right type; bookmark and type may be absent.
        if (!path.isString() || !name.isString() || !isDirectory.isBool()) {
            return std::nullopt;
        }
        Reference reference;
        reference.path = path.toString();
        reference.name = name.toString();
        reference.isDirectory = isDirectory.toBool();
        if (bookmark.isString()) {
            // Strict decoding, because the lenient form skips bad characters and would yield a
            // different bookmark without notice.
            const auto decoded = QByteArray::fromBase64Encoding(
                bookmark.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded) {
                return std::nullopt;
            }
            reference.bookmark = decoded.decoded;
        } else if (!bookmark.isUndefined() && !bookmark.isNull()) {
            // Absent and null both mean no bookmark; a value of another type makes the list
            // malformed.
            return std::nullopt;
        }
        if (type.isString()) {
            reference.typeIdentifier = type.toString();
        } else if (!type.isUndefined() && !type.isNull()) {
            return std::nullopt;
        }
        result.push_back(std::move(reference));
    }
    return result;
}

// Answers with one flat list of URLs, or with nothing if a listed file cannot be reached or no URL
// results. The entries are copied into the work, since it runs after this call has returned.
void HistoryFileReferences::resolveTransfer(const std::vector<HistoryEntry>& entries, QObject* context,
    std::function<void(std::optional<QList<QUrl>>)> completion)
{
    const MainThread::Delivery delivery(context);
    transferQueue().add([entries, delivery, completion = std::move(completion)] {
        QList<QUrl> result;
        QSet<QString> seen;
        bool allReachable = true;
        for (const HistoryEntry& entry : entries) {
            QList<QUrl> candidates;
            if (entry.kind.type == HistoryEntryKind::Type::files && entry.kind.files) {
                const Resolution resolution = entry.kind.files->resolve();
                // The loop goes on after a failure, so the remaining file lists still get their
                // stored resolution refreshed.
                allReachable = allReachable && resolution.isComplete();
                candidates = resolution.urls;
            } else {
                // Entries of other kinds hand over their own history file, whose existence is not
                // checked here.
                candidates.append(entry.fileURL);
            }
            for (const QUrl& candidate : candidates) {
                const QString key = HistoryFileSystem::standardizedPath(candidate);
                // Duplicates are found by standardised path and the first occurrence keeps its
                // place: lists A, B and B, C give A, B, C.
                if (!seen.contains(key)) {
                    seen.insert(key);
                    result.append(candidate);
                }
            }
        }
        std::optional<QList<QUrl>> answer;
        // A partial list is never handed over, as the receiver could not tell that files are
        // missing.
        if (allReachable && !result.isEmpty()) {
            answer = result;
        }
        delivery.post([completion, answer] { completion(answer); });
    });
}

HistoryOperationQueue& HistoryFileReferences::transferQueue()
{
    // Lives for the whole process; its threads end with it.
    static auto* queue = new HistoryOperationQueue(QStringLiteral("vistel.historyFileReferences"), 2);
    return *queue;
}

// A queue apart from transferQueue, so work added here does not wait behind the lookups of
// resolveTransfer. Like that one, it is created at first use and never deleted.
HistoryOperationQueue& HistoryFileReferences::captureQueue()
{
    static auto* queue = new HistoryOperationQueue(QStringLiteral("vistel.historyFileCapture"), 1);
    return *queue;
}
