#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Release archives and installs made for a test: a prefix holding a
// stand-in bin/vistel (a script that writes its name into a marker file when
// started) and the desktop entry that marks it installed.
namespace ReleaseArchive {

inline bool writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions = {})
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        return false;
    }
    file.close();
    return permissions == QFile::Permissions() || file.setPermissions(permissions);
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A prefix with the program stand-in "<label>"; starting it appends the label
// to the marker file.
inline bool makeInstall(const QString& prefix, const QByteArray& label, const QString& marker)
{
    const QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    return writeFile(prefix + QStringLiteral("/bin/vistel"),
               "#!/bin/sh\necho " + label + " >> '" + marker.toUtf8() + "'\n", executable)
        && writeFile(prefix + QStringLiteral("/bin/vistel-share"), "#!/bin/sh\n# " + label + "\n", executable)
        && writeFile(prefix + QStringLiteral("/share/applications/vistel.desktop"),
            "[Desktop Entry]\nType=Application\nName=vistel " + label + "\nExec=vistel\n");
}

// Zips the folder `top` inside `root` with the zip tool; the archive's bytes.
inline QByteArray zipFolder(const QString& root, const QString& top)
{
    const QString archive = root + QStringLiteral("/out.zip");
    QFile::remove(archive);
    QProcess zip;
    zip.setWorkingDirectory(root);
    zip.start(QStringLiteral("zip"), { QStringLiteral("-qr"), archive, top });
    if (!zip.waitForFinished(30000) || zip.exitCode() != 0) {
        return {};
    }
    return readFile(archive);
}

} // namespace ReleaseArchive
