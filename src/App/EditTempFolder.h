#pragma once

#include <QString>

#include <optional>

// "vistel-edit" in the private runtime folder: copies of images opened from
// outside, so that the editor never works on (or changes) the user's file.
namespace EditTempFolder {

std::optional<QString> path();
// Empties the folder (at launch).
void clear();
// Copies a regular file of bounded size under a new unique name keeping its
// extension; the copy's path, or nothing.
std::optional<QString> copyIn(const QString& source);
std::optional<QString> copyIn(const QString& source, const QString& folder);

} // namespace EditTempFolder
