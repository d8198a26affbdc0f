/*
 * Derives the install prefix from the executable's path alone, then looks at the disk to decide
 * whether a self-update may replace files there. An empty prefix means no install layout and rules
 * an update out.
 */
#include "Platform/InstallLocation.h"

#include "Platform/FileNameBytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <unistd.h>

InstallLocation InstallLocation::current()
{
    return of(QCoreApplication::applicationFilePath());
}

InstallLocation InstallLocation::of(const QString& executablePath)
{
    const QFileInfo folder(QFileInfo(executablePath).absolutePath());
    // The executable /opt/x/bin/vistel gives the prefix /opt/x, and so does
    // /opt/x/libexec/vistel/vistel-app below.
    if (folder.fileName() == QLatin1String("bin")) {
        return { folder.absolutePath() };
    }
    const QFileInfo parent(folder.absolutePath());
    if (folder.fileName() == QLatin1String("vistel") && parent.fileName() == QLatin1String("libexec")) {
        return { parent.absolutePath() };
    }
    return {};
}

QString InstallLocation::programPath(const QString& executablePath)
{
    const InstallLocation install = of(executablePath);
    return install.prefix.isEmpty() ? executablePath : QDir(install.prefix).filePath(QStringLiteral("bin/vistel"));
}

QString InstallLocation::desktopEntryPath(const QString& prefix)
{
    return prefix + QStringLiteral("/share/applications/vistel.desktop");
}

bool InstallLocation::isSystemWide() const
{
    // Resolves symbolic links, so a prefix that leads into /usr by a link is recognised.
    const QString canonical = QFileInfo(prefix).canonicalFilePath();
    const QString root = QFileInfo(systemRoot).canonicalFilePath();
    if (canonical.isEmpty() || root.isEmpty()) {
        // A path that cannot be resolved counts as system-wide, which refuses the update.
        return true;
    }
    const QString usr = QDir(root).filePath(QStringLiteral("usr"));
    // The slash makes /usr/local match but not /usrdata.
    return canonical == root || canonical == usr || canonical.startsWith(usr + QLatin1Char('/'));
}

bool InstallLocation::isWritable() const
{
    // Asks about the folder because renaming a file into place needs write permission there.
    return !prefix.isEmpty() && ::access(FileNameBytes::encode(prefix + QStringLiteral("/bin")).constData(), W_OK) == 0;
}

bool InstallLocation::canSelfUpdate() const
{
    return !prefix.isEmpty() && QFileInfo::exists(desktopEntryPath(prefix)) && !isSystemWide() && isWritable();
}
