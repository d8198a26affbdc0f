/*
 * Drives a whole capture session with real screens and input: the overlay opens, an xdotool drag
 * selects an area, and the resulting editor is kept for the test. startCaptureServices() has to
 * run before sessionServices(), which dereferences the provider and the pool. The pointer in
 * `editor` is borrowed: the wrapped factory sets it while handing the object itself on, and
 * endSession() clears it.
 */
#include "support/editor/EditorSessionX11Test.h"

#include "Capture/Overlay/OverlayPanelPool.h"
#include "Capture/Screen/ScreenSnapshotProvider.h"
#include "Editor/Window/EditWindowController.h"
#include "Platform/GlobalInputMonitor.h"
#include "Platform/OwnWindowPresses.h"
#include "Platform/ScreenCaptureBackendFactory.h"
#include "UI/ToastWindow.h"
#include "support/overlay/LiveOverlaySessionServices.h"
#include "support/x11/XdoTool.h"

#include <QApplication>
#include <QScreen>

namespace TestSupport {

namespace {

QString number(int value)
{
    return QString::number(value);
}

} // namespace

EditorSessionX11Test::EditorSessionX11Test() = default;

EditorSessionX11Test::~EditorSessionX11Test() = default;

void EditorSessionX11Test::SetUp()
{
    X11DesktopTest::SetUp();
    // A skip or fatal failure in the base SetUp() returns only from that method, so it has to be
    // checked before going on.
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    screen = QGuiApplication::primaryScreen()->geometry();
}

void EditorSessionX11Test::TearDown()
{
    // The session was built with the pool by reference, so it has to end before the pool is
    // released.
    endSession();
    pool.reset();
    X11DesktopTest::TearDown();
    // Drops a palette that a test may have set, since it belongs to the application and would
    // carry over into the next test.
    QApplication::setPalette(QPalette());
}

void EditorSessionX11Test::startCaptureServices()
{
    backend = ScreenCaptureBackendFactory::make();
    provider = std::make_unique<ScreenSnapshotProvider>(backend);
    pool = liveOverlayPanelPool(backend);
    input = GlobalInputMonitorFactory::make();
    ownPresses = OwnWindowPressesFactory::make();
}

OverlaySessionServices EditorSessionX11Test::sessionServices(const std::function<void(EditorServices&)>& adjust)
{
    OverlaySessionServices services
        = liveOverlaySessionServices(*provider, *pool, backend, input.get(), ownPresses.get());
    // `names` and `workspace` are passed by address and stay with the fixture, so the services
    // must not be used after it is gone.
    EditorServices editorServices { &names, &workspace, services.displayID };
    if (adjust) {
        adjust(editorServices);
    }
    const auto makeEditor = EditWindowController::factory(editorServices);
    // Wraps the factory to catch each editor as it is made. `makeEditor` is captured by value
    // because the lambda outlives this call. If the object is not an EditWindowController,
    // `editor` becomes null and the wait in openEditor() fails.
    services.makeEditor = [this, makeEditor](EditWindowControllerSetup setup) {
        auto made = makeEditor(std::move(setup));
        editor = dynamic_cast<EditWindowController*>(made.get());
        return made;
    };
    return services;
}

OverlayWindowController::Callbacks EditorSessionX11Test::sessionCallbacks()
{
    OverlayWindowController::Callbacks callbacks;
    callbacks.onComplete = [this](std::optional<PointImage> image) { completions.push_back(std::move(image)); };
    return callbacks;
}

void EditorSessionX11Test::openEditor(
    QPoint from, QPoint to, OverlaySessionServices services, OverlayWindowController::Callbacks callbacks)
{
    session = std::make_unique<OverlayWindowController>(
        std::move(services), OverlayWindowController::PostCaptureAction::edit, std::nullopt, std::move(callbacks));
    session->activate();
    // A failed ASSERT_TRUE returns from this method only, so a caller that goes on must check
    // HasFatalFailure() itself.
    ASSERT_TRUE(waitUntil([&] { return session->appliedSnapshotCount() >= 1; }, 20000));
    dragMouse(from, to);
    // The pointer alone is not enough: it is set as soon as the editor object is made, so the
    // canvas is awaited as well.
    ASSERT_TRUE(waitUntil([&] { return editor != nullptr && editor->hasCanvas(); }, 20000));
    QCoreApplication::processEvents();
}

void EditorSessionX11Test::openEditor(QPoint from, QPoint to)
{
    openEditor(from, to, sessionServices(), sessionCallbacks());
}

void EditorSessionX11Test::endSession()
{
    // Resetting an empty pointer does nothing, so TearDown() can repeat this after a test has
    // ended the session itself.
    session.reset();
    editor = nullptr;
    ToastWindow::dismissForCaptureIfNeeded();
}

void EditorSessionX11Test::dragMouse(QPoint from, QPoint to)
{
    xdotool({ "mousemove", number(from.x()), number(from.y()) });
    xdotool({ "mousedown", "1" });
    // Passes through the midpoint so that there is a move with the button held before the last
    // one. Division drops fractions: from (10, 10) to (111, 60) it is (60, 35).
    xdotool({ "mousemove", number((from.x() + to.x()) / 2), number((from.y() + to.y()) / 2) });
    xdotool({ "mousemove", number(to.x()), number(to.y()) });
    xdotool({ "mouseup", "1" });
}

} // namespace TestSupport
