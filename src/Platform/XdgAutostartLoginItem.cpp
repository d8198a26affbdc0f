/*
 * Turns starting at login on and off by writing or deleting one desktop entry file. That file is
 * the only record: status() reads it again each time, so changes made by the desktop's own
 * settings are seen. registerItem() replaces the whole file, which also clears a switch-off
 * recorded there.
 */
#include "Platform/XdgAutostartLoginItem.h"

#include "Platform/DesktopEntryText.h"
#include "Platform/InstallLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

XdgAutostartLoginItem::XdgAutostartLoginItem(QString desktopFilePath, QString executablePath)
    : desktopFilePath_(std::move(desktopFilePath))
    , executablePath_(std::move(executablePath))
{
}

LoginItem::Status XdgAutostartLoginItem::status() const
{
    QFile file(desktopFilePath_);
    // isFile() follows links, so a dangling link or a directory at this path counts as not
    // registered.
    if (!QFileInfo(desktopFilePath_).isFile() || !file.open(QIODevice::ReadOnly)) {
        return Status::notRegistered;
    }
    // An entry the user switched off in the desktop's own settings stays put
    // but is marked hidden or disabled.
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") {
            return Status::notRegistered;
        }
    }
    return Status::enabled;
}

bool XdgAutostartLoginItem::registerItem()
{
    // Checked before anything is created, so a refused path leaves no folder behind.
    if (executablePath_.isEmpty() || !QDir::isAbsolutePath(executablePath_)) {
        return false;
    }
    if (!QDir().mkpath(QFileInfo(desktopFilePath_).absolutePath())) {
        return false;
    }
    QByteArray text;
    text += "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=vistel\n";
    text += "Exec=" + execValue(executablePath_).toUtf8() + "\n";
    text += "Terminal=false\n";
    text += "NoDisplay=true\n";
    text += "X-GNOME-Autostart-enabled=true\n";
    // QSaveFile writes to a temporary file and renames it on commit, so a failure leaves the
    // previous entry whole.
    QSaveFile file(desktopFilePath_);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(text);
    // commit() also fails after an earlier write error, which is why the result of write() is not
    // looked at.
    return file.commit();
}

bool XdgAutostartLoginItem::unregisterItem()
{
    const QFileInfo info(desktopFilePath_);
    // exists() is false for a dangling link; the second test makes sure such a link is still
    // removed.
    if (!info.exists() && !info.isSymLink()) {
        return true;
    }
    return QFile::remove(desktopFilePath_);
}

QString XdgAutostartLoginItem::defaultDesktopFilePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG rules have relative paths in this variable ignored.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    return base + QStringLiteral("/autostart/vistel.desktop");
}

QString XdgAutostartLoginItem::execValue(const QString& executablePath)
{
    return DesktopEntryText::execArgument(executablePath);
}

std::unique_ptr<LoginItem> LoginItem::mainApplication()
{
    return std::make_unique<XdgAutostartLoginItem>(XdgAutostartLoginItem::defaultDesktopFilePath(),
        InstallLocation::programPath(QCoreApplication::applicationFilePath()));
}
