#pragma once

#include <QString>

#include <optional>

// "vistel-share-handoff" in the private runtime folder, where the share
// program leaves the images it hands to the running program.
namespace ShareHandoffFolder {

std::optional<QString> path();
// Whether the file lies directly in the folder (symbolic links resolved).
bool contains(const QString& filePath);
bool contains(const QString& filePath, const QString& folder);

} // namespace ShareHandoffFolder
