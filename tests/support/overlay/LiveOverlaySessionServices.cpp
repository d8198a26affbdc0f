/*
 * Wires the overlay's panel pool and session services to a given capture backend. The session
 * services borrow the provider, pool, input monitor and press tracker as plain pointers, so these
 * must outlive the services, while the callbacks that need the backend share its ownership.
 */
#include "support/overlay/LiveOverlaySessionServices.h"

#include "Capture/Overlay/OverlayPanelPool.h"
#include "Capture/Screen/CaptureScreen.h"
#include "Capture/Overlay/SnapshotUnderPanel.h"
#include "Capture/Screen/ScreenSnapshotProvider.h"
#include "Capture/Screen/WindowCaptureSource.h"
#include "Capture/Screen/WindowDetector.h"
#include "UI/FloatingWindowStack.h"

#include <QApplication>
#include <QWidget>

namespace TestSupport {

std::unique_ptr<OverlayPanelPool> liveOverlayPanelPool(const std::shared_ptr<ScreenCaptureBackend>& backend)
{
    return std::make_unique<OverlayPanelPool>(OverlayPanelPool::Options {
        [backend](const QScreen* screen) {
            // The backend's content is listed anew on each call, so the ID follows the displays as
            // they are then.
            return CaptureScreen::from(screen, backend->shareableContent(ContentListingOptions { true, true }))
                .displayID;
        },
        [] { return QGuiApplication::screens(); },
        5000,
    });
}

OverlaySessionServices liveOverlaySessionServices(ScreenSnapshotProvider& provider, OverlayPanelPool& pool,
    const std::shared_ptr<ScreenCaptureBackend>& backend, GlobalInputMonitor* input, OwnWindowPresses* ownPresses)
{
    OverlaySessionServices services;
    services.snapshotProvider = &provider;
    services.panelPool = &pool;
    OverlayPanelPool* panels = &pool;
    // Asks the pool for the ID, so the session and its panels name a display alike.
    services.displayID = [panels](const QScreen* screen) { return panels->displayID(screen); };
    services.showSnapshotUnderPanel = SnapshotUnderPanel::service(backend);
    // Read here, on the main thread, as the program does: the loader runs on a pool thread.
    const std::map<quint32, int> ownLevels = FloatingWindowStack::shared().levelsByWindowID();
    // The levels are captured by value, so the loader never touches FloatingWindowStack from its
    // own thread.
    services.windowSnapshotLoader
        = [backend, ownLevels](double area) { return WindowDetector::snapshot(area, *backend, ownLevels); };
    services.windowImageLoader = WindowCaptureSource::create(backend)->makeLoader();
    services.inputMonitor = input;
    services.ownPresses = ownPresses;
    // Popup and modal window are looked up at each call, not when the services are built.
    services.openPopup = [] { return QApplication::activePopupWidget(); };
    services.modalWindow = [] { return QApplication::activeModalWidget(); };
    services.closeWindow = [](QWidget* window) { window->close(); };
    return services;
}

} // namespace TestSupport
