#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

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

// Removes the copies a move across file systems left in folder when the
// program was killed during it; how many went.
int removeAbandonedMoves(const QString& folder);

// Writes data over the file at path, chosen by the user in a save dialog
// that asked before replacing: the folder (and its parents) is made when
// missing, and the file is replaced in one step, so that a failure leaves
// what was there. Returns the path written; throws on failure.
QString replaceFile(const QString& path, const QByteArray& data);

// The path, ending in "." and the extension: a name that already ends so
// (any case) is kept, any other gets it added, so that "shot.v2" becomes
// "shot.v2.png".
QString withRequiredExtension(const QString& path, const QString& extension);

// The folder a save dialog opens in: this one, made when missing, or the
// home folder when it cannot be made.
QString dialogFolder(const QString& folder);

// What went wrong, for a message: the system's text for the error's code.
QString failureText(const std::exception& error);

FileNameParts splitFileName(const QString& fileName);

// The path with the home folder shown as "~".
QString displayPath(const QString& path);

} // namespace SaveDestination
