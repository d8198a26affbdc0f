/*
 * Runs whole capture sessions on a private X server and checks what reaches the owner, the editor
 * and the pins. The fixture lays out two monitors and one plain coloured window, then makes the
 * services whose raw pointers a session borrows, so they must outlive it. A test places the
 * pointer, calls start(), sends input through xdotool and polls for the outcome, because events
 * arrive asynchronously. Callbacks leave their traces in fixture members, which a test with
 * several sessions empties between rounds. The test parameter decides whether a compositor runs.
 */
#include "Capture/Overlay/CursorChipWindow.h"
#include "Capture/Overlay/ImageEditLauncher.h"
#include "Capture/Overlay/OverlayPanel.h"
#include "Capture/Overlay/OverlayPanelPool.h"
#include "Capture/Overlay/OverlayWindowController.h"
#include "Capture/Overlay/SelectionView.h"
#include "Capture/Overlay/SnapshotUnderPanel.h"
#include "Capture/Screen/CaptureScreen.h"
#include "Capture/Screen/ScreenSnapshotProvider.h"
#include "Capture/Screen/WindowCaptureSource.h"
#include "Platform/GlobalInputMonitor.h"
#include "Platform/OwnWindowPresses.h"
#include "Platform/X11/X11CaptureBackend.h"
#include "UI/FloatingWindowStack.h"
#include "UI/ToastWindow.h"
#include "UI/X11/X11WindowHints.h"
#include "support/TestSupport.h"
#include "support/overlay/LiveOverlaySessionServices.h"
#include "support/overlay/RecordingEditWindowController.h"
#include "support/overlay/RecordingPinLauncher.h"
#include "support/x11/RootScreenshot.h"
#include "support/x11/TracedDesktopPresses.h"
#include "support/x11/X11DesktopTest.h"
#include "support/x11/XdoTool.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <future>

#include <gtest/gtest.h>

namespace {

// Colour of the one desktop window. Captured pixels carry a full alpha byte, so the tests compare
// them with 0xff000000u | marker, which is 0xffcc3366.
constexpr quint32 marker = 0xcc3366;

// A capture session on the private Xvfb: the primary monitor on the right
// and a second one left of it reaching higher up, so that its top lies above
// the primary's.
class OverlaySessionX11 : public TestSupport::X11DesktopTest, public ::testing::WithParamInterface<bool> {
protected:
    // The steps build on each other: monitor layout, desktop window, window manager, compositor,
    // and then the capture objects that look at the finished desktop.
    void SetUp() override
    {
        X11DesktopTest::SetUp();
        // A skip or a fatal assertion in the base class returns from its own SetUp but not from
        // this one, so it has to be checked before the server is used.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(server->setMonitor("VistelPrimary", true, QRect(1920, 300, 1920, 780), server->firstOutput()));
        ASSERT_TRUE(server->setMonitor("VistelLeft", false, QRect(0, 0, 1920, 1080), 0));
        // Qt learns of the new monitors through events, so its list lags behind the server. The
        // primary must come first: the tests take index 1 as the left monitor, both in screens()
        // and in activeSelectionViews().
        ASSERT_TRUE(TestSupport::waitUntil([] {
            const QList<QScreen*> screens = QGuiApplication::screens();
            return screens.size() == 2 && screens[0]->geometry() == QRect(1920, 300, 1920, 780);
        }));
        // The window exists before the window manager starts, which takes it
        // over as it starts: one mapped while openbox was starting was at times
        // left unmapped for good, never framed.
        const xcb_window_t window = server->createWindow(QRect(200, 100, 600, 400), marker);
        ASSERT_TRUE(startWindowManager());
        if (GetParam()) {
            ASSERT_TRUE(startCompositor());
        }
        // The window manager frames and maps it on top of everything: let it
        // finish before the session raises its panels.
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                xcb_connection_t* c = server->connection();
                TestSupport::XcbReply<xcb_get_window_attributes_reply_t> attributes(
                    xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
                TestSupport::XcbReply<xcb_query_tree_reply_t> tree(
                    xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
                // Framing gives the window a new parent in place of the root. Viewable demands
                // more than mapped: the frame around the window has to be mapped as well.
                return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && tree
                    && tree->parent != server->root();
            },
            20000));

        // One backend serves the provider, the pool and the loaders that start() builds, so a
        // session's frozen pictures and window images come from the same source.
        backend = std::make_shared<X11CaptureBackend>(X11CaptureBackend::Options {});
        provider = std::make_unique<ScreenSnapshotProvider>(backend);
        pool = TestSupport::liveOverlayPanelPool(backend);
        input = GlobalInputMonitorFactory::make();
        ownPresses = OwnWindowPressesFactory::make();
    }
    // The order matters. A loader may still be blocked on the promise, so it is released before
    // the session goes, and the session goes before the pool whose panels it leases. Each step
    // also works when the test started no session.
    void TearDown() override
    {
        letWindowImagesGo();
        session.reset();
        ToastWindow::dismissForCaptureIfNeeded();
        pool.reset();
        X11DesktopTest::TearDown();
    }

    void start(OverlayWindowController::PostCaptureAction action)
    {
        OverlaySessionServices services;
        services.snapshotProvider = provider.get();
        services.panelPool = pool.get();
        // The lambda keeps a plain pointer to the pool, which holds as long as the session is
        // destroyed first.
        OverlayPanelPool* panels = pool.get();
        services.displayID = [panels](const QScreen* screen) { return panels->displayID(screen); };
        services.showSnapshotUnderPanel = SnapshotUnderPanel::service(backend);
        // The levels are read once and copied into the loader, so windows of ours that appear
        // later in the session are not in this map.
        const std::map<quint32, int> levels = FloatingWindowStack::shared().levelsByWindowID();
        const auto captureBackend = backend;
        services.windowSnapshotLoader
            = [captureBackend, levels](double area) { return WindowDetector::snapshot(area, *captureBackend, levels); };
        services.windowImageLoader = WindowCaptureSource::create(backend)->makeLoader();
        // A promise gives out its future once, so a test that holds window images can call start()
        // a single time. The future is shared because the loader is stored as a copyable function.
        if (holdWindowImages) {
            // The real capture of the window, once the test lets it go.
            const std::shared_future<void> released = windowImagesGo.get_future().share();
            services.windowImageLoader = [real = services.windowImageLoader, released](
                                             quint32 windowID, const QSizeF& size, const CancellationToken& token) {
                // Blocks the calling thread until letWindowImagesGo(). The loader therefore has to
                // run off the interface thread, where the test itself goes on and sets the
                // promise.
                released.wait();
                return real(windowID, size, token);
            };
        }
        services.pins = &pins;
        services.inputMonitor = input.get();
        services.ownPresses = ownPresses.get();
        services.openPopup = [] { return QApplication::activePopupWidget(); };
        services.modalWindow = [] { return QApplication::activeModalWidget(); };
        services.closeWindow = [](QWidget* window) { window->close(); };
        services.makeEditor = TestSupport::RecordingEditWindowController::factory(editors);
        OverlayWindowController::Callbacks callbacks;
        // Both callbacks append to ownerCalls, so a test can check their order and that none came
        // twice.
        callbacks.onComplete = [this](std::optional<PointImage> image) {
            completions.push_back(std::move(image));
            ownerCalls.emplace_back("complete");
        };
        callbacks.onRequestFocusReturn = [this] { ownerCalls.emplace_back("focus"); };
        callbacks.onFirstFramePresented = [this] { ++firstFrames; };
        session = std::make_unique<OverlayWindowController>(std::move(services), action, std::nullopt, callbacks);
        session->activate();
        for (const auto& panel : session->windows()) {
            panels_.push_back(panel);
        }
        // A recording shows the live screen and freezes nothing. The other actions wait for one
        // frozen picture per monitor, two in this layout.
        const int snapshots = action == OverlayWindowController::PostCaptureAction::record ? 0 : 2;
        // Input sent before the panels are visible would go to whatever lies below them, so the
        // first frame, the pictures and the visibility are all awaited.
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            return firstFrames == 1 && session->appliedSnapshotCount() == snapshots
                && std::all_of(panels_.begin(), panels_.end(), [](const auto& panel) { return panel->isVisible(); });
        }));
    }

    // May be called repeatedly: a test releases the images itself and TearDown calls this again.
    // Setting a promise twice throws, hence the flag.
    void letWindowImagesGo()
    {
        if (holdWindowImages && !windowImagesLetGo) {
            windowImagesLetGo = true;
            windowImagesGo.set_value();
        }
    }

    // Asks the X server rather than Qt. isVisible() turns true when Qt has shown the widget, which
    // can be before the server has mapped the window and can deliver clicks to it.
    bool isViewable(const QWidget& widget) const
    {
        xcb_connection_t* c = server->connection();
        TestSupport::XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, xcb_window_t(widget.winId())), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    // True once no panel of the session is leased or visible. A panel that has been deleted
    // meanwhile reads as null and counts as returned.
    bool panelsReturned() const
    {
        return std::none_of(panels_.begin(), panels_.end(),
            [&](const auto& panel) { return panel && (pool->isLeased(panel) || panel->isVisible()); });
    }

    std::shared_ptr<X11CaptureBackend> backend;
    std::unique_ptr<ScreenSnapshotProvider> provider;
    std::unique_ptr<OverlayPanelPool> pool;
    std::unique_ptr<GlobalInputMonitor> input;
    std::unique_ptr<OwnWindowPresses> ownPresses;
    // Shared with the editor factory, which records each setup here. The entries stay across the
    // sessions of a test.
    std::shared_ptr<TestSupport::RecordingEditWindowController::Log> editors
        = std::make_shared<TestSupport::RecordingEditWindowController::Log>();
    TestSupport::RecordingPinLauncher pins;
    // Has to be set before start(), which decides there whether to wrap the loader.
    bool holdWindowImages = false;
    std::promise<void> windowImagesGo;
    bool windowImagesLetGo = false;
    std::vector<std::optional<PointImage>> completions;
    std::vector<std::string> ownerCalls;
    // The panels belong to others, so they are watched through QPointer and stay checkable after
    // the session is gone.
    std::vector<QPointer<OverlayPanel>> panels_;
    int firstFrames = 0;
    // Declared last so that it is destroyed first if TearDown has not reset it: it holds raw
    // pointers to several of the members above.
    std::unique_ptr<OverlayWindowController> session;
};

TEST_P(OverlaySessionX11, ADragOnTheHigherMonitorHandsTheEditorItsRectangles)
{
    xdotool({ "mousemove", "400", "200" });
    start(OverlayWindowController::PostCaptureAction::edit);
    // The frozen picture has the desktop's window and none of ours.
    const PointImage& left = session->activeSelectionViews()[1]->backgroundSnapshot();
    // The left monitor begins at the root's origin, so picture and root coordinates agree. The
    // point (300, 150) lies well inside the window created at (200, 100) with 600 by 400 pixels.
    ASSERT_FALSE(left.isNull());
    EXPECT_EQ(left.pixels.pixel(300, 150), 0xff000000u | marker);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return session->isMagnifierLensPanelPresented(); }));
    xdotool({ "mousemove", "250", "150" });
    TestSupport::keepRootScreenshot(QStringLiteral("session-loupe") + (GetParam() ? "-picom" : "-openbox"));

    // The drag runs from root point (250, 150) to (500, 250), a rectangle of 250 by 100. Taking
    // off the primary's corner (1920, 300) puts its origin at (-1670, -150).
    xdotool({ "mousedown", "1" });
    xdotool({ "mousemove", "300", "180" });
    xdotool({ "mousemove", "500", "250" });
    xdotool({ "mouseup", "1" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !editors->setups.empty(); }));
    const EditWindowControllerSetup& setup = editors->setups[0];
    // Display coordinates start at the primary's top left: the left
    // monitor's top is 300 points above it.
    EXPECT_EQ(setup.captureRect, QRectF(-1920 + 250, -300 + 150, 250, 100));
    EXPECT_EQ(setup.screen, QGuiApplication::screens()[1]);
    // The editor gets the picture frozen at the start: the same pixel shows the marker, not the
    // overlay that covers the monitor by now.
    ASSERT_TRUE(setup.preSnapshot);
    EXPECT_EQ(setup.preSnapshot->pixels.pixel(300, 150), 0xff000000u | marker);
    TestSupport::keepRootScreenshot(QStringLiteral("session-selected") + (GetParam() ? "-picom" : "-openbox"));
    EXPECT_EQ(firstFrames, 1);
}

TEST_P(OverlaySessionX11, EscapeAndARightClickEndTheSessionWithoutAnImage)
{
    const QStringList inputs[] = { { "key", "Escape" }, { "click", "3" } };
    for (const QStringList& endIt : inputs) {
        SCOPED_TRACE(endIt.join(' ').toStdString());
        ownerCalls.clear();
        panels_.clear();
        firstFrames = 0;
        // A point on the primary monitor, away from the desktop window on the left one.
        xdotool({ "mousemove", "2800", "600" });
        start(OverlayWindowController::PostCaptureAction::edit);
        xdotool(endIt);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !ownerCalls.empty(); }));
        // Without an image the owner hears of the end first and is then asked to take the focus
        // back, each once.
        EXPECT_EQ(ownerCalls, (std::vector<std::string> { "complete", "focus" }));
        EXPECT_TRUE(TestSupport::waitUntil([&] { return panelsReturned(); }));
        // start() builds the new session before it replaces the old one, so without this reset two
        // would exist side by side for a moment.
        session.reset();
    }
}

// The desktop-wide monitor hears presses meant for our own windows too, at
// times well before they do: here the interface thread is busy for a moment
// as each press arrives.
TEST_P(OverlaySessionX11, EscapeAndARightClickInAMenuOfOursAreTheMenusWhileTheInterfaceIsBusy)
{
    const QStringList inputs[] = { { "key", "Escape" }, { "click", "3" } };
    for (const QStringList& press : inputs) {
        SCOPED_TRACE(press.join(' ').toStdString());
        ownerCalls.clear();
        panels_.clear();
        firstFrames = 0;
        xdotool({ "mousemove", "2800", "600" });
        start(OverlayWindowController::PostCaptureAction::edit);
        // Holds up the thread that delivers the press for 300 ms, for exactly the two inputs under
        // test. Pointer moves and other keys pass without delay.
        const auto busy = input->addMonitor([](const GlobalInputMonitor::Event& event) {
            if ((event.kind == GlobalInputMonitor::Event::Kind::keyDown && event.isEscape)
                || (event.kind == GlobalInputMonitor::Event::Kind::buttonDown && event.button == 3)) {
                QThread::msleep(300);
            }
        });
        TestSupport::TracedDesktopPresses presses(*input, *ownPresses);
        QMenu menu;
        menu.addAction(QStringLiteral("Copy"));
        menu.addAction(QStringLiteral("Save"));
        menu.popup(QPoint(2700, 550));
        // The server must have mapped the menu too, or the press could land on the panel beneath
        // it and end the session.
        ASSERT_TRUE(TestSupport::waitUntil([&] { return menu.isVisible() && isViewable(menu); }));
        const QPoint inside = menu.geometry().center();
        xdotool({ "mousemove", QString::number(inside.x()), QString::number(inside.y()) });
        xdotool(press);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !menu.isVisible(); }));
        // The closed menu shows that the menu got its press, not that the desktop-wide monitor has
        // dealt with it. Without this wait the check for no owner calls could pass simply because
        // it ran too early.
        ASSERT_TRUE(presses.waitUntilTraced(1));
        EXPECT_TRUE(ownerCalls.empty()) << "the session goes on";
        EXPECT_TRUE(session->windows().size() == 2 && session->windows()[0]->isVisible());

        // Escape on the frozen screen still ends it.
        xdotool({ "mousemove", "2800", "600" });
        xdotool({ "key", "Escape" });
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !ownerCalls.empty(); }));
        EXPECT_EQ(ownerCalls, (std::vector<std::string> { "complete", "focus" }));
        EXPECT_TRUE(TestSupport::waitUntil([&] { return panelsReturned(); }));
        session.reset();
    }
}

TEST_P(OverlaySessionX11, ARecordingShowsItsChipOverTheLiveScreen)
{
    xdotool({ "mousemove", "2800", "600" });
    start(OverlayWindowController::PostCaptureAction::record);
    ASSERT_NE(session->chipWindow(), nullptr);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return session->chipWindow()->isVisible(); }));
    TestSupport::keepRootScreenshot(QStringLiteral("session-record-chip") + (GetParam() ? "-picom" : "-openbox"));
    // Near the primary monitor's right edge the whole chip stays on it.
    xdotool({ "mousemove", "3830", "600" });
    // The primary covers columns 1920 to 3839, so at 3830 nine columns are left beside the
    // pointer. A right edge below 3830 means that the chip has moved wholly to the pointer's left.
    // It follows the pointer with a delay, hence the polling.
    CursorChipWindow* chip = session->chipWindow();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return chip->geometry().right() < 3830; }))
        << chip->geometry().x() << "+" << chip->geometry().width();
    EXPECT_GE(chip->geometry().left(), 1920);
    TestSupport::keepRootScreenshot(
        QStringLiteral("session-record-chip-right-edge") + (GetParam() ? "-picom" : "-openbox"));
    xdotool({ "key", "Escape" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !ownerCalls.empty(); }));
}

TEST_P(OverlaySessionX11, AWindowClickForAPinShowsTheToastUntilTheWindowIsCaptured)
{
    // Keeps the window's image back so that the state between click and pin lasts long enough to
    // be looked at.
    holdWindowImages = true;
    xdotool({ "mousemove", "500", "300" });
    start(OverlayWindowController::PostCaptureAction::quickPin);
    SelectionView* left = session->activeSelectionViews()[1];
    // The pointer starts at 500, so the first poll moves it by one pixel and causes a motion
    // event. The click must wait for a highlighted window, as it would otherwise not be a click on
    // one.
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        xdotool({ "mousemove", "501", "300" });
        return left->hoverWindowRect().has_value();
    }));
    xdotool({ "click", "1" });

    // The frozen screen stays while the window's own image is taken, with
    // the toast on the screen saying so.
    const auto capturingToast = [] {
        // Yields null for a toast with another text, so the same lambda serves to wait for this
        // message and later to check that it is gone.
        ToastWindow* toast = ToastWindow::current();
        return toast && toast->message() == QStringLiteral("Capturing the window…") ? toast : nullptr;
    };
    ASSERT_TRUE(TestSupport::waitUntil([&] { return capturingToast() && isViewable(*capturingToast()); }));
    TestSupport::keepRootScreenshot(QStringLiteral("window-click-capturing") + (GetParam() ? "-picom" : "-openbox"));
    EXPECT_TRUE(session->isWaitingForWindowCapture());
    EXPECT_TRUE(pins.pins.empty());
    EXPECT_TRUE(left->window()->isVisible() && isViewable(*left->window())) << "the frozen monitor stays";

    letWindowImagesGo();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !pins.pins.empty(); }));
    // The window as it was frozen, in its own shape.
    const QImage& pinned = pins.pins[0].image.pixels;
    EXPECT_EQ(pinned.pixel(pinned.width() / 2, pinned.height() / 2), 0xff000000u | marker);
    // Unlike a cancelled session, a finished pin does not ask for the focus to be returned.
    EXPECT_EQ(ownerCalls, (std::vector<std::string> { "complete" }));
    EXPECT_FALSE(capturingToast());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return panelsReturned(); }));
}

TEST_P(OverlaySessionX11, EachLookInLightAndDark)
{
    // The palette belongs to the whole application. Each round changes a copy of the original,
    // which is put back at the end for the tests that follow.
    const QPalette original = QApplication::palette();
    for (const bool dark : { false, true }) {
        const QString suffix = QString(dark ? "-dark" : "-light") + (GetParam() ? "-picom" : "-openbox");
        QPalette palette = original;
        palette.setColor(QPalette::Window, dark ? QColor(0x20, 0x20, 0x20) : QColor(0xf0, 0xf0, 0xf0));
        palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
        QApplication::setPalette(palette);

        // The loupe and the highlighted window under the pointer.
        xdotool({ "mousemove", "400", "300" });
        panels_.clear();
        firstFrames = 0;
        start(OverlayWindowController::PostCaptureAction::edit);
        SelectionView* left = session->activeSelectionViews()[1];
        // As with the pin, a one-pixel move makes the view look for the window under the pointer
        // before the picture is kept.
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            xdotool({ "mousemove", "401", "300" });
            return left->hoverWindowRect().has_value();
        }));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return session->isMagnifierLensPanelPresented(); }));
        TestSupport::keepRootScreenshot(QStringLiteral("window-highlight-loupe") + suffix);
        session->cancel();
        session.reset();

        // An opened image: no freeze, the image centred and locked.
        panels_.clear();
        QImage image(1600, 900, QImage::Format_ARGB32);
        image.fill(QColor(0x33, 0x99, 0x66));
        // A preset image needs neither window loaders nor input monitor, so the services are
        // filled in by hand with just what this path uses.
        OverlaySessionServices services;
        services.snapshotProvider = provider.get();
        services.panelPool = pool.get();
        OverlayPanelPool* panels = pool.get();
        services.displayID = [panels](const QScreen* screen) { return panels->displayID(screen); };
        services.makeEditor = TestSupport::RecordingEditWindowController::factory(editors);
        session = ImageEditLauncher::present(std::move(services), PointImage::fromPixels(image),
            OverlayWindowController::PresetSource::clipboard, false, {});
        ASSERT_TRUE(TestSupport::waitUntil([&] { return ToastWindow::current() != nullptr; }));
        // The log keeps the setups of earlier rounds, so the newest one is the last.
        SelectionView* host = editors->setups.back().hostSelectionView;
        ASSERT_NE(host, nullptr);
        // The label gives the image's own pixel size, not its size on screen, and adds the zoom.
        EXPECT_EQ(host->selectionSizeLabelOverride(), QStringLiteral("1600 x 900 (84%)"));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return ToastWindow::current()->isVisible(); }));
        TestSupport::keepRootScreenshot(QStringLiteral("preset-session") + suffix);
        session->cancel();
        session.reset();
    }
    QApplication::setPalette(original);
}

// Bool() runs each test twice, with false as openbox alone and true with picom on top.
INSTANTIATE_TEST_SUITE_P(Desktops, OverlaySessionX11, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool>& instance) { return instance.param ? "picom" : "openbox"; });

} // namespace
