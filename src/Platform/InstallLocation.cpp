#include "Platform/InstallLocation.h"

#include "Platform/FileNameBytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <unistd.h>

InstallLocation InstallLocation::current()
{
    const QFileInfo executable(QCoreApplication::applicationFilePath());
    const QDir bin = executable.absoluteDir();
    if (bin.dirName() != QLatin1String("bin")) {
        return {};
    }
    return { QFileInfo(bin.absolutePath()).absolutePath() };
}

QString InstallLocation::desktopEntryPath(const QString& prefix)
{
    return prefix + QStringLiteral("/share/applications/vistel.desktop");
}

bool InstallLocation::isSystemWide() const
{
    const QString canonical = QFileInfo(prefix).canonicalFilePath();
    return canonical.isEmpty() || canonical == QLatin1String("/") || canonical == QLatin1String("/usr")
        || canonical.startsWith(QLatin1String("/usr/"));
}

bool InstallLocation::isWritable() const
{
    return !prefix.isEmpty() && ::access(FileNameBytes::encode(prefix + QStringLiteral("/bin")).constData(), W_OK) == 0;
}

bool InstallLocation::canSelfUpdate() const
{
    return !prefix.isEmpty() && QFileInfo::exists(desktopEntryPath(prefix)) && !isSystemWide() && isWritable();
}
