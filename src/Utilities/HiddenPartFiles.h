#pragma once

#include <QString>

// The hidden files a write in progress keeps beside its target,
// ".vistel-<kind>-<12 hex digits>.part", renamed into place once whole.
// A killed program leaves them behind; the folder's owner sweeps them.
namespace HiddenPartFiles {

// A fresh name of this kind in folder.
QString freshPath(const QString& folder, const QString& kind);

// Removes the files of this kind a killed program left in folder: only
// regular files of ours, by name and owner, never a link or anything else.
// Returns how many went.
int removeAbandoned(const QString& folder, const QString& kind);

} // namespace HiddenPartFiles
