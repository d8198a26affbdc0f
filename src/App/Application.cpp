#include "App/Application.h"

#include "App/SharedHistoryStore.h"
#include "Capture/Overlay/OverlayPanelPool.h"
#include "Capture/Screen/ScreenSnapshotProvider.h"

#include <QApplication>

int runApplication(int argc, char** argv, PlatformFactory::Implementations implementations)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vistel"));
    QApplication::setOrganizationDomain(QStringLiteral("local.morvek.vistel"));
    QApplication::setQuitOnLastWindowClosed(false);

    const PlatformServices services = PlatformFactory::make(implementations);
    // One capture backend, one X connection, for every area that captures.
    ScreenSnapshotProvider::makeShared(services.captureBackend);
    OverlayPanelPool::makeShared(services.captureBackend);
    SharedHistoryStore::make(services);
    return QApplication::exec();
}
