#pragma once

#include <QByteArray>
#include <QString>

// Places a file name in a folder without ever replacing an existing file.
// Paths are plain file-system paths. Errors are std::filesystem::filesystem_error.
namespace SaveDestination {

struct FileNameParts {
    QString base;
    QString fileExtension; // without the dot; "compressed.png" counts as one
};

// Creates the folder (and its parents), then returns the path of a name in it
// that did not exist when checked: the name itself, "base 2.ext" ... "base
// 999.ext", else "base-xxxxxxxx.ext". Throws when the folder cannot be created.
QString uniqueFile(const QString& folder, const QString& fileName);

// Writes data to a file created new at path (O_EXCL). When something took the
// name since it was chosen, the next free name beside it is used instead.
// Returns the path written. On failure nothing is left behind and it throws.
QString writeNewFile(const QString& path, const QByteArray& data);

// Moves the file at source to path without replacing anything: when path is
// taken, the next free name beside it. Within one file system the file is
// renamed (RENAME_NOREPLACE, else a hard link); across file systems it is
// copied under a temporary name in the target folder, synced, linked onto the
// free name and the source removed. Returns the path it ended at. On failure
// the source stays where it was, nothing is left in the folder, and it throws.
QString moveNewFile(const QString& source, const QString& path);

FileNameParts splitFileName(const QString& fileName);

// The path with the home folder shown as "~".
QString displayPath(const QString& path);

} // namespace SaveDestination
