/*
 * Decides which files belong to an install and prepares a new one for its prefix. isLayoutPath()
 * is the one list of accepted paths: filesIn() filters an unpacked tree through it, and the
 * relative paths it returns are the kind unwritableFolder() takes to test the target folders.
 * pointDesktopEntriesAt() edits the desktop entries inside the new tree, not those in the prefix.
 */
#include "Update/InstallLayout.h"
#include "Platform/DesktopEntryText.h"
#include "Platform/FileNameBytes.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <unistd.h>

namespace InstallLayout {

bool isLayoutPath(const QString& relativePath)
{
    // Icon sizes have two or three digits on each side: 48x48 and 512x512 pass, 1024x1024 does
    // not.
    static const QRegularExpression pattern(QStringLiteral(
        "^(bin/vistel|bin/vistel-share|libexec/vistel/vistel-app|share/applications/vistel\\.desktop|share/"
        "applications/vistel-share\\.desktop"
        "|share/icons/hicolor/(scalable|[0-9]{2,3}x[0-9]{2,3})/apps/vistel\\.(png|svg))$"));
    return pattern.match(relativePath).hasMatch();
}

QStringList filesIn(const QString& root)
{
    QStringList files;
    const QDir base(root);
    QDirIterator it(root, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = base.relativeFilePath(it.next());
        if (isLayoutPath(relative)) {
            files.append(relative);
        }
    }
    files.sort();
    if (!files.contains(QLatin1String(program))) {
        return {};
    }
    return files;
}

QString unwritableFolder(const QString& prefix, const QStringList& files)
{
    for (const QString& file : files) {
        QFileInfo folder(QFileInfo(QDir(prefix).filePath(file)).absolutePath());
        // Climbs to the nearest folder that exists, because missing ones would have to be made
        // there. If only share exists below the prefix, an icon under share/icons is judged by
        // share.
        while (!folder.exists() && !folder.isRoot()) {
            folder.setFile(folder.absolutePath());
        }
        const QByteArray path = FileNameBytes::encode(folder.absoluteFilePath());
        // Adding or replacing a name in a folder needs both write and search permission on it. A
        // plain file standing where a folder is needed is reported too.
        if (!folder.isDir() || ::access(path.constData(), W_OK | X_OK) != 0) {
            return folder.absoluteFilePath();
        }
    }
    return {};
}

bool pointDesktopEntriesAt(const QString& root, const QString& prefix)
{
    for (const char* entry : { "share/applications/vistel.desktop", "share/applications/vistel-share.desktop" }) {
        const QString path = QDir(root).filePath(QLatin1String(entry));
        QFile in(path);
        if (!in.exists()) {
            // A missing entry is not a failure; the other one is still handled.
            continue;
        }
        if (!in.open(QIODevice::ReadOnly)) {
            return false;
        }
        QByteArrayList lines = in.readAll().split('\n');
        in.close();
        for (QByteArray& line : lines) {
            for (const QByteArray& key : { QByteArray("Exec="), QByteArray("TryExec=") }) {
                if (!line.startsWith(key)) {
                    continue;
                }
                // With the prefix /opt/v, "/usr/bin/vistel %U" is cut at index 15: the name is
                // vistel, the new program /opt/v/bin/vistel, and " %U" is put back behind it.
                // Without a space or a closing quote the whole value is the program.
                const QByteArray command = line.mid(key.size());
                // The program is the first word, or a quoted first argument.
                const qsizetype end = command.startsWith('"') ? command.indexOf('"', 1) + 1 : command.indexOf(' ');
                const QByteArray program = end <= 0 ? command : command.left(end);
                QByteArray name = program.mid(program.lastIndexOf('/') + 1);
                name.replace('"', QByteArray());
                const QString target = prefix + QStringLiteral("/bin/") + QString::fromUtf8(name);
                // Exec is a command line, TryExec a plain path.
                line = key
                    + FileNameBytes::encode(
                        key == "Exec=" ? DesktopEntryText::execArgument(target) : DesktopEntryText::stringValue(target))
                    + (end <= 0 ? QByteArray() : command.mid(end));
            }
        }
        // QSaveFile replaces the entry only on commit, so a failed write leaves the previous text.
        // An entry rewritten earlier in the loop stays rewritten.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(lines.join('\n')) < 0 || !out.commit()) {
            return false;
        }
    }
    return true;
}

} // namespace InstallLayout
