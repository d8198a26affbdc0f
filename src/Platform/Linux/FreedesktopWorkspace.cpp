/*
 * Asks the file manager over D-Bus to show a file and, when there is no bus or the call fails,
 * opens the folder that contains it.
 */
#include "Platform/Linux/FreedesktopWorkspace.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");

void openFolder(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

} // namespace

FreedesktopWorkspace::FreedesktopWorkspace(QDBusConnection bus)
    : bus_(std::move(bus))
{
}

void FreedesktopWorkspace::revealFile(const QString& path)
{
    if (!bus_.isConnected()) {
        openFolder(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("ShowItems"));
    call << QStringList { QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) } << QString();
    // The application owns the watcher, not this object, so the fallback can still run if the
    // workspace is destroyed before the answer. The lambda copies path for the same reason.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [path](QDBusPendingCallWatcher* self) {
        if (self->isError()) {
            openFolder(path);
        }
        // Deleted later because this code runs inside the watcher's own signal.
        self->deleteLater();
    });
}
