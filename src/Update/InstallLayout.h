#pragma once

#include <QString>
#include <QStringList>

// The files of an install below its prefix that a self-update replaces: the
// two programs, the application the first one starts, their desktop entries
// and the program's icons. Nothing else
// in the prefix is ever touched.
namespace InstallLayout {

inline constexpr const char* program = "bin/vistel";

bool isLayoutPath(const QString& relativePath);
// The layout's regular files below a new install's root, relative, sorted;
// empty when bin/vistel is not among them.
QStringList filesIn(const QString& root);
// The first folder of prefix that replacing `files` would write in (or the
// nearest existing folder above one still to be made) that this user cannot
// write; empty when every one is writable.
QString unwritableFolder(const QString& prefix, const QStringList& files);
// Points the Exec and TryExec lines of the new install's desktop entries at
// the programs in the prefix they will be copied to; false when an entry
// cannot be rewritten.
bool pointDesktopEntriesAt(const QString& root, const QString& prefix);

} // namespace InstallLayout
