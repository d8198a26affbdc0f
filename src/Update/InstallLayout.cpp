#include "Update/InstallLayout.h"
#include "Platform/FileNameBytes.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

namespace InstallLayout {

bool isLayoutPath(const QString& relativePath)
{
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

bool pointDesktopEntriesAt(const QString& root, const QString& prefix)
{
    for (const char* entry : { "share/applications/vistel.desktop", "share/applications/vistel-share.desktop" }) {
        const QString path = QDir(root).filePath(QLatin1String(entry));
        QFile in(path);
        if (!in.exists()) {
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
                const QByteArray command = line.mid(key.size());
                const qsizetype space = command.indexOf(' ');
                const QByteArray program = space < 0 ? command : command.left(space);
                const QByteArray name = program.mid(program.lastIndexOf('/') + 1);
                line = key + FileNameBytes::encode(prefix) + "/bin/" + name
                    + (space < 0 ? QByteArray() : command.mid(space));
            }
        }
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(lines.join('\n')) < 0 || !out.commit()) {
            return false;
        }
    }
    return true;
}

} // namespace InstallLayout
