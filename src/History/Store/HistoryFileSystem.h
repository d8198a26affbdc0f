#pragma once

#include "History/Store/HistoryEntry.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The small set of file operations the history needs, on POSIX calls so that
// links are never followed, folders are never deleted, and a new entry never
// replaces an existing file.
namespace HistoryFileSystem {

struct ListedFile {
    QString name;
    QString path;
    bool attributesKnown = false; // false when the file could not be examined
    bool isRegular = false; // a symbolic link is not a regular file
    qint64 size = 0;
    HistoryDate modificationDate = historyDistantPast();
    quint64 device = 0;
    quint64 inode = 0;
    qint64 changeTimeNs = 0; // status change time, to notice rewrites
};

// Whether a symbolic link stands in the folder's place. The history never
// works through one: it lists nothing there, writes nothing and deletes
// nothing, since pruning through it would delete the user's files elsewhere.
bool isLinkedFolder(const QString& folder);

// The immediate, non-hidden contents of a folder with their attributes (not
// following links, nor a link in the folder's place). Empty when the folder
// cannot be listed.
std::vector<ListedFile> listFolder(const QString& folder);

// "." and ".." removed, duplicate slashes folded, relative paths made absolute.
QString standardizedPath(const QString& path);
QString standardizedPath(const QUrl& url);

// Creates the folder and missing parents, each new one with mode 0700, and
// tightens the folder itself to 0700 when it belongs to this user.
bool makePrivateFolder(const QString& path);

// Writes the bytes to a hidden temporary file (mode 0600) in the folder and
// publishes it under the first name nameForAttempt(0, 1, …) that is free,
// never replacing an existing file. Returns the published path.
std::optional<QString> writeNewFile(
    const QString& folder, const QByteArray& bytes, const std::function<QString(int attempt)>& nameForAttempt);
// Publishes an existing file under a new free name in the folder as a hard
// link (attempts as above). Returns the published path.
std::optional<QString> linkNewFile(
    const QString& source, const QString& folder, const std::function<QString(int attempt)>& nameForAttempt);
// Copies a regular file (without following links) to a new free name.
std::optional<QString> copyNewFile(
    const QString& source, const QString& folder, const std::function<QString(int attempt)>& nameForAttempt);
// Atomically replaces (or creates) folder/name with the bytes (mode 0600).
bool replaceFile(const QString& folder, const QString& name, const QByteArray& bytes);

// Unlinks the path only when it is a regular file in a folder reached
// without a link in the folder's place; links and folders stay.
bool removeRegularFile(const QString& path);
// Whether the path is a regular file (not following links).
bool isRegularFile(const QString& path);

// Sets the content modification date (not following links).
bool setModificationDate(const QString& path, HistoryDate date);

// "file:<device>:<inode>" for an existing file, else "path:<standardised path>".
QString fileIdentity(const QString& path);

// Reads a whole regular file; nothing when it cannot be read.
std::optional<QByteArray> readFile(const QString& path);

// "yyyyMMdd-HHmmss-SSS" in the local time zone.
QString timestamp(HistoryDate date);

} // namespace HistoryFileSystem
