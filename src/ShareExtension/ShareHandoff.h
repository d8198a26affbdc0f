#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The file side of handing a shared image to the running program: which of
// the given files is the image, its private copy in the hand-off folder, the
// clean-up of old copies and the link that names a copy.
namespace ShareHandoff {

inline constexpr qint64 staleAfterSeconds = 86400;
inline constexpr const char* defaultBaseName = "SharedImage";
inline constexpr const char* defaultExtension = "png";

// "vistel-share-handoff" in the private runtime folder; none when that
// folder cannot be made private.
std::optional<QString> handoffDirectory();

// The first argument naming a local image file by its name, else the first
// local file at all; none when no argument names a local file.
std::optional<QString> firstImageCandidate(const QStringList& arguments);

// "<UUID>-<base>.<extension>": the extension of the name, else the one of the
// content's type, else "png"; names that are no valid UTF-8 use "SharedImage".
QString nextHandoffName(const QString& fileName, const QString& contentExtension);

struct CopyResult {
    std::optional<QString> path;
    // Why the copy could not be written (not set for a file that is no image).
    QString error;
};
// Copies a regular file holding a decodable image into the folder, created
// new (O_EXCL, 0600); removes the folder's old copies first.
CopyResult copyImageFileToHandoffDirectory(const QString& source, const QString& folder);

// Removes the copies in the folder last modified before now minus a day.
// Only regular files and links whose name starts with a UUID are touched.
void removeStaleFiles(const QString& folder, const QDateTime& now);

// vistel://edit?file=<absolute path>, the path fully percent-encoded.
QUrl handoffURL(const QString& path);

} // namespace ShareHandoff
