#pragma once

#include <QString>

// Unpacks a release archive (zip) into an empty folder. Only regular files
// and folders are accepted, at relative paths without ".." (no absolute
// paths, no links, no devices), with permission bits limited to 0755 and the
// unpacked size capped. Throws UpdateInstallError(unzipFailed).
namespace UpdateArchive {

inline constexpr qint64 maxUnpackedBytes = 2LL * 1024 * 1024 * 1024;
inline constexpr int maxEntries = 10000;

void extractZip(const QString& archivePath, const QString& folder, qint64 maxBytes = maxUnpackedBytes);

} // namespace UpdateArchive
