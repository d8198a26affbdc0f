#pragma once

#include <QString>

#include <optional>

// The per-user private folder for files in progress: vistel/ in
// $XDG_RUNTIME_DIR (or Qt's runtime location when that is not set), mode 0700.
namespace PrivateRuntimeFolder {

// Creates the folder when needed; none when the base is not the user's own,
// or the folder is not a directory of the user reached without a symlink.
std::optional<QString> path();
std::optional<QString> pathIn(const QString& base);
// A folder of that name inside it ("vistel-pin-drag"), with the same checks.
std::optional<QString> subfolder(const QString& name);
// A private folder `name` (0700, ours, no symlink) inside any folder of ours:
// the same checks for folders outside the runtime folder.
std::optional<QString> childIn(const QString& parent, const QString& name);

// vistel/ in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache), with
// the same checks: for large files in progress, which belong on a disk.
std::optional<QString> cachePath();
// Whether the folder lives in memory (tmpfs, ramfs): what is written there
// takes RAM, and the runtime folder is capped at a small share of it.
bool isMemoryBacked(const QString& folder);

// Creates a new file in the folder without following a symlink (O_EXCL, mode
// 0600). The open descriptor, or -1 with errno set.
int createFile(const QString& folder, const QString& name);

} // namespace PrivateRuntimeFolder
