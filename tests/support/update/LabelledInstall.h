#pragma once

#include "support/update/ReleaseArchive.h"

#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

// Installs whose every file carries its label, for the swap and its
// recovery: what starts from one tells which version each program is.
namespace LabelledInstall {

inline constexpr QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
    | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

// A stand-in install whose every file carries its label. Its launcher writes
// the label and hands over to the application, which writes its own: a start
// of a mixed install writes two labels that differ.
inline bool makeLabelledInstall(const QString& prefix, const QByteArray& label, const QString& marker, bool withIcon)
{
    const QByteArray quotedMarker = "'" + marker.toUtf8() + "'";
    return ReleaseArchive::writeFile(prefix + QStringLiteral("/bin/vistel"),
               "#!/bin/sh\nprintf '" + label + " ' >> " + quotedMarker
                   + "\nexec \"$(dirname \"$0\")/../libexec/vistel/vistel-app\"\n",
               executable)
        && ReleaseArchive::writeFile(prefix + QStringLiteral("/libexec/vistel/vistel-app"),
            "#!/bin/sh\necho " + label + " >> " + quotedMarker + "\n", executable)
        && ReleaseArchive::writeFile(
            prefix + QStringLiteral("/bin/vistel-share"), "#!/bin/sh\n# " + label + "\n", executable)
        && ReleaseArchive::writeFile(prefix + QStringLiteral("/share/applications/vistel.desktop"),
            "[Desktop Entry]\nType=Application\nName=vistel " + label + "\nExec=vistel\n")
        && (!withIcon
            || ReleaseArchive::writeFile(prefix + QStringLiteral("/share/icons/hicolor/48x48/apps/vistel.png"), label));
}

// The real launcher, without its debugging data, in place of an install's
// stand-in one.
inline void installRealLauncher(const QString& prefix)
{
    QProcess strip;
    strip.start(QStringLiteral("objcopy"),
        { QStringLiteral("--strip-all"), QStringLiteral(VISTEL_BINARY_PATH), prefix + QStringLiteral("/bin/vistel") });
    ASSERT_TRUE(strip.waitForFinished(60000) && strip.exitCode() == 0) << strip.readAllStandardError().toStdString();
}

// Every entry below a folder, hidden ones included, with its permissions and
// contents: two snapshots are equal only when no file differs, is missing or
// is left over.
inline QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isDir() && !info.isSymLink()) {
            continue;
        }
        entries.insert(QDir(folder).relativeFilePath(info.filePath()),
            QByteArray::number(int(info.permissions()), 8) + ':' + ReleaseArchive::readFile(info.filePath()));
    }
    return entries;
}

inline std::string describe(const QMap<QString, QByteArray>& entries)
{
    QStringList lines;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        lines << it.key() + QStringLiteral(" = ") + QString::fromUtf8(it.value().left(60)).simplified();
    }
    return lines.join(QLatin1Char('\n')).toStdString();
}

} // namespace LabelledInstall
