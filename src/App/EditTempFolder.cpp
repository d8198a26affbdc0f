/*
 * Provides a private folder for image copies and fills it: path() makes the folder on demand, and
 * copyIn() reads the source whole and writes the bytes there under a random name. Each failing
 * step gives nothing rather than falling back to another place.
 */
#include "App/EditTempFolder.h"

#include "ImageOutput/UntrustedImageInput.h"
#include "Platform/PrivateFileWriter.h"
#include "Platform/PrivateRuntimeFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <sys/stat.h>

namespace EditTempFolder {

std::optional<QString> path()
{
    const auto runtime = PrivateRuntimeFolder::path();
    if (!runtime) {
        return std::nullopt;
    }
    const QString folder = QDir(*runtime).filePath(QStringLiteral("vistel-edit"));
    // A folder left by an earlier call is fine, so EEXIST passes; whether the entry really is a
    // folder is checked next.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
        return std::nullopt;
    }
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir()) {
        return std::nullopt;
    }
    return folder;
}

void clear()
{
    const auto runtime = PrivateRuntimeFolder::path();
    if (!runtime) {
        return;
    }
    const QString folder = QDir(*runtime).filePath(QStringLiteral("vistel-edit"));
    // Removing through a symbolic link would delete the contents of the folder it points to. The
    // folder itself goes too; the next path() makes it again.
    if (!QFileInfo(folder).isSymLink()) {
        QDir(folder).removeRecursively();
    }
}

std::optional<QString> copyIn(const QString& source)
{
    const auto folder = path();
    return folder ? copyIn(source, *folder) : std::nullopt;
}

std::optional<QString> copyIn(const QString& source, const QString& folder)
{
    const auto bytes = UntrustedImageInput::readRegularFile(source);
    if (!bytes) {
        return std::nullopt;
    }
    const QString suffix = QFileInfo(source).suffix();
    // Only the last suffix is kept: "a.tar.gz" gives ".gz", and a name without a dot gives
    // nothing.
    const QString extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    // The number passed in is ignored, since each call makes a fresh UUID and so proposes a
    // different name.
    return PrivateFileWriter::writeNew(folder, 0600, *bytes,
        [&extension](int) { return QUuid::createUuid().toString(QUuid::WithoutBraces) + extension; });
}

} // namespace EditTempFolder
