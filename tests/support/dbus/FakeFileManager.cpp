/*
 * Keeps the URIs of each ShowItems call as a list of its own, in the order the calls came.
 */
#include "support/dbus/FakeFileManager.h"

namespace TestSupport {

bool FakeFileManager::registerOn(QDBusConnection connection)
{
    // The object goes first, so whoever sees the service name finds it in place.
    return connection.registerObject(
               QStringLiteral("/org/freedesktop/FileManager1"), this, QDBusConnection::ExportAllSlots)
        && connection.registerService(QStringLiteral("org.freedesktop.FileManager1"));
}

void FakeFileManager::ShowItems(const QStringList& uris, const QString&)
{
    shownItems.append(uris);
}

} // namespace TestSupport
