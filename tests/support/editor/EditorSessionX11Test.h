#pragma once

#include "Capture/Overlay/OverlaySessionServices.h"
#include "Capture/Overlay/OverlayWindowController.h"
#include "Editor/Toolbar/HotkeyManagerShortcutNames.h"
#include "Editor/Window/EditorServices.h"
#include "Platform/Fakes/FakeWorkspace.h"
#include "support/TestSupport.h"
#include "support/x11/X11DesktopTest.h"

#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class EditWindowController;
class GlobalInputMonitor;
class OwnWindowPresses;
class OverlayPanelPool;
class ScreenCaptureBackend;
class ScreenSnapshotProvider;

namespace TestSupport {

// A capture session with the real editor on the private Xvfb: the capture
// services over the real screens and input, and the editor the session opens,
// kept in `editor`. Derived fixtures make their windows, start the window
// manager and then call startCaptureServices() in their SetUp.
class EditorSessionX11Test : public X11DesktopTest {
protected:
    EditorSessionX11Test();
    ~EditorSessionX11Test() override;

    void SetUp() override;
    void TearDown() override;

    // The capture backend, snapshot provider, panel pool, input monitor and
    // the tracing of its presses to our windows.
    void startCaptureServices();

    // The live session services with the real editor; `adjust` adds to the
    // editor's own services before its factory is made.
    OverlaySessionServices sessionServices(const std::function<void(EditorServices&)>& adjust = {});
    // Callbacks that keep each result in `completions`.
    OverlayWindowController::Callbacks sessionCallbacks();

    // Opens the overlay, drags the selection from one corner to the other
    // and waits for the editor.
    void openEditor(
        QPoint from, QPoint to, OverlaySessionServices services, OverlayWindowController::Callbacks callbacks);
    void openEditor(QPoint from, QPoint to);

    // Ends the session and dismisses what it left on screen.
    void endSession();

    // Presses the left button at one point and lets it go at the other.
    static void dragMouse(QPoint from, QPoint to);

    QRect screen;
    ScopedDefaults defaults;
    std::shared_ptr<ScreenCaptureBackend> backend;
    std::unique_ptr<ScreenSnapshotProvider> provider;
    std::unique_ptr<OverlayPanelPool> pool;
    std::unique_ptr<GlobalInputMonitor> input;
    std::unique_ptr<OwnWindowPresses> ownPresses;
    HotkeyManagerShortcutNames names;
    FakeWorkspace workspace;
    std::unique_ptr<OverlayWindowController> session;
    EditWindowController* editor = nullptr;
    std::vector<std::optional<PointImage>> completions;
};

} // namespace TestSupport
