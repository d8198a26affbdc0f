/*
 * Builds a callable that has the capture backend set a snapshot as a panel's window background,
 * returning the matching undo, or null when nothing was set.
 */
#include "Capture/Overlay/SnapshotUnderPanel.h"

#include "Platform/ScreenCaptureBackend.h"
#include "UI/FloatingWindowStack.h"

#include <QWidget>

namespace SnapshotUnderPanel {

decltype(OverlaySessionServices::showSnapshotUnderPanel) service(std::shared_ptr<ScreenCaptureBackend> backend)
{
    return [backend](QWidget* panel, const QImage& snapshot) -> std::function<void()> {
        // A translucent panel is drawn over what lies below it.
        if (!backend || !panel || FloatingWindowStack::shared().isTranslucent(panel)) {
            return nullptr;
        }
        // winId() creates the native window if the panel has none yet.
        const auto window = quint32(panel->winId());
        if (!backend->showGrabAsWindowBackground(window, snapshot)) {
            return nullptr;
        }
        // The undo keeps the window id, not the widget, so it never dereferences the panel.
        return [backend, window] { backend->clearWindowBackground(window); };
    };
}

} // namespace SnapshotUnderPanel
