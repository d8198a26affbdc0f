/*
 * Locates the share program's handoff folder and decides whether a file lies in it, comparing
 * resolved paths so that links can't blur the answer. The folder is only named here, not created.
 */
#include "App/ShareHandoffFolder.h"

#include "Platform/PrivateRuntimeFolder.h"

#include <QDir>
#include <QFileInfo>

namespace ShareHandoffFolder {

std::optional<QString> path()
{
    const auto runtime = PrivateRuntimeFolder::path();
    if (!runtime) {
        return std::nullopt;
    }
    return QDir(*runtime).filePath(QStringLiteral("vistel-share-handoff"));
}

bool contains(const QString& filePath)
{
    const auto folder = path();
    return folder && contains(filePath, *folder);
}

bool contains(const QString& filePath, const QString& folder)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QFileInfo file(filePath);
    const QString canonicalFile = file.canonicalFilePath();
    // A canonical path is empty when the entry doesn't exist, so a missing file or folder counts
    // as not contained.
    if (canonicalFolder.isEmpty() || canonicalFile.isEmpty()) {
        return false;
    }
    // For "<folder>/sub/a.png" the parent is "<folder>/sub", which gives false. A link in the
    // folder to a file elsewhere gives false too.
    return QFileInfo(canonicalFile).absolutePath() == canonicalFolder;
}

} // namespace ShareHandoffFolder
