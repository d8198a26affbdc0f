/*
 * Checks screen and window capture against a private Xvfb server, by putting windows of plain
 * colours at known places and comparing the grabbed pixels. One server connection, monitor layout
 * and backend are set up for the suite and shared by its tests; windows are cleared after each
 * test. Tests place windows in root coordinates but ask for captures relative to the primary
 * monitor, so an offset of 1920 separates the two. Requests are buffered on the test's connection,
 * so a round trip has to follow window changes before anything is grabbed.
 */
#include "Capture/Screen/ScreenCapturer.h"
#include "Capture/Screen/ScreenSnapshotProvider.h"
#include "Capture/Screen/WindowCapturePreparation.h"
#include "Capture/Screen/WindowCaptureSource.h"
#include "Capture/Screen/WindowDetector.h"
#include "Platform/ScreenCaptureError.h"
#include "Platform/X11/X11CaptureBackend.h"
#include "Platform/X11/X11Image.h"

#include "support/TestSupport.h"
#include "support/x11/X11DesktopTest.h"

#include <QPainter>

#include <xcb/composite.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// Pixel values as 0xRRGGBB with no alpha, used for window backgrounds and drawing. Wrap them in
// rgb() before comparing with QImage::pixel, which reports alpha as well.
constexpr quint32 red = 0xff0000, green = 0x00ff00, blue = 0x0000ff, yellow = 0xffff00;

// Two monitors on the 3840x1080 screen: the primary at x=1920 and one left of it.
class X11CaptureTest : public ::testing::Test {
protected:
    // Runs once for the suite. The order matters: the server object must exist and be connected
    // before its root, output and atoms can be read.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(TestSupport::onPrivateXvfb()) << "run under scripts/xvfb";
        server = new TestSupport::X11TestServer();
        ASSERT_TRUE(server->isConnected());
        c = server->connection();
        root = server->root();
        // The primary takes the server's one output (its id is the output's);
        // the left one has none (its id is its name atom).
        output = server->firstOutput();
        ASSERT_TRUE(server->setUpTwoMonitors());
        leftName = server->atom("VistelLeft");
        backend = std::make_shared<X11CaptureBackend>(X11CaptureBackend::Options {});
    }
    static void TearDownTestSuite()
    {
        // The pointer is static, so without this reset the backend would live on until static
        // destruction, long after the server object is deleted.
        backend.reset();
        delete server;
        server = nullptr;
    }
    // The server outlives the single test, so leftover windows would show up in the next test's
    // grabs and window lists.
    void TearDown() override { server->destroyWindows(); }

    static xcb_atom_t atom(const char* name) { return server->atom(name); }
    static void sync() { server->sync(); }
    // Takes the rectangle in root coordinates: a window meant for x=100 on the primary is passed
    // as 1920 + 100. By default it is neither override-redirect nor composite-redirected.
    xcb_window_t createWindow(QRect r, quint32 colour, bool overrideRedirect = false, bool redirect = false)
    {
        TestSupport::X11TestServer::WindowOptions options;
        options.overrideRedirect = overrideRedirect;
        options.compositeRedirect = redirect;
        return server->createWindow(r, colour, options);
    }
    // The caller picks the property's type as well as its values, which lets a test publish a
    // well-known property under a wrong type.
    void setProperty32(xcb_window_t w, const char* name, xcb_atom_t type, std::vector<quint32> values)
    {
        server->setProperty32(w, name, type, values);
    }
    // The server paints (and composites redirected windows) before it answers
    // the round trip; no display server here runs a window manager in between.
    void waitForPaint() { server->sync(); }

    // Index 0 is the primary and 1 the monitor left of it, the order that the first test pins
    // down. The scale is fixed at 1.0, so one point is one pixel in these tests.
    static CaptureScreen screenOf(quint32 index)
    {
        const auto content = backend->shareableContent({});
        const auto& d = content.displays.at(index);
        return { d.displayID, d.bounds, 1.0 };
    }

    // Static because the suite's set-up is static and googletest builds a new fixture object for
    // each test. The connection and root below are borrowed from this object; tests must not
    // disconnect them.
    static inline TestSupport::X11TestServer* server = nullptr;
    static inline xcb_connection_t* c = nullptr;
    static inline xcb_window_t root = 0;
    static inline xcb_atom_t leftName = 0;
    static inline xcb_randr_output_t output = 0;
    static inline std::shared_ptr<X11CaptureBackend> backend;
};

// Adds full alpha, for example 0x0000ff becomes 0xff0000ff. Comparing against it therefore checks
// that a pixel is opaque as well as that its colour is right.
QRgb rgb(quint32 colour)
{
    return 0xff000000u | colour;
}

// Bounds are root positions minus the primary's origin of 1920: the primary moves from x=1920 to 0
// and the left monitor from x=0 to -1920.
TEST_F(X11CaptureTest, MonitorsBecomeDisplaysRelativeToThePrimary)
{
    const auto content = backend->shareableContent({});
    ASSERT_EQ(content.displays.size(), 2u);
    EXPECT_EQ(content.displays[0].displayID, output);
    EXPECT_TRUE(content.displays[0].isPrimary);
    EXPECT_EQ(content.displays[0].bounds, QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(content.displays[1].displayID, leftName);
    EXPECT_EQ(content.displays[1].bounds, QRectF(-1920, 0, 1920, 1080));
}

// Red spans x=100 to 299 on the primary and blue starts at 300. A capture of 100 pixels from x=250
// thus has red in columns 0 to 49 and blue from column 50, so a shift by one pixel would fail. On
// the left monitor, capture x=-1620 is root x=300, where the green window begins.
TEST_F(X11CaptureTest, RectangleCaptureReturnsTheWindowsPixels)
{
    createWindow(QRect(1920 + 100, 100, 200, 100), red);
    createWindow(QRect(1920 + 300, 100, 100, 100), blue);
    createWindow(QRect(300, 200, 200, 100), green);
    waitForPaint();
    const ScreenCapturer::Environment environment { backend, {}, {}, {} };

    auto straddling = ScreenCapturer::capture(environment, QRectF(250, 100, 100, 50), screenOf(0), {}, nullptr, 5.0);
    ASSERT_TRUE(straddling);
    ASSERT_EQ(straddling->pixels.size(), QSize(100, 50));
    EXPECT_EQ(straddling->pixels.pixel(0, 0), rgb(red));
    EXPECT_EQ(straddling->pixels.pixel(49, 49), rgb(red));
    EXPECT_EQ(straddling->pixels.pixel(50, 0), rgb(blue));
    EXPECT_EQ(straddling->pixels.pixel(99, 49), rgb(blue));

    // Left of the primary: negative capture coordinates.
    auto left = ScreenCapturer::capture(environment, QRectF(-1620, 200, 200, 100), screenOf(1), {}, nullptr, 5.0);
    ASSERT_TRUE(left);
    ASSERT_EQ(left->pixels.size(), QSize(200, 100));
    EXPECT_EQ(left->pixels.pixel(0, 0), rgb(green));
    EXPECT_EQ(left->pixels.pixel(199, 99), rgb(green));
}

TEST_F(X11CaptureTest, GrabMethodsAgree)
{
    createWindow(QRect(1920 + 10, 10, 64, 32), yellow);
    waitForPaint();
    X11CaptureBackend plain({ {}, X11CaptureBackend::GrabMethod::getImage, 1.0 });
    X11CaptureBackend shm({ {}, X11CaptureBackend::GrabMethod::sharedMemory, 1.0 });
    // Without this the comparison below could pass by setting one method against itself.
    ASSERT_TRUE(shm.usesSharedMemory());
    ASSERT_FALSE(plain.usesSharedMemory());
    const QRect rect(1920, 0, 100, 50);
    const QImage a = plain.grabRoot(rect);
    const QImage b = shm.grabRoot(rect);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.pixel(10, 10), rgb(yellow));
    // Copied onto a bitmap with alpha, as a flatten does, each stays opaque.
    for (const QImage& grab : { a, b }) {
        QImage copy(grab.size(), QImage::Format_ARGB32_Premultiplied);
        // Starting from transparent means that any opaque alpha found afterwards came from the
        // grab. Source mode replaces the destination, alpha included, instead of blending onto it.
        copy.fill(Qt::transparent);
        QPainter painter(&copy);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, grab);
        painter.end();
        EXPECT_EQ(copy.pixel(10, 10), rgb(yellow));
        // This point lies right of the yellow window, which ends at x=73, so it checks the alpha
        // of the bare root as well.
        EXPECT_EQ(qAlpha(copy.pixel(90, 40)), 255);
    }
}

TEST_F(X11CaptureTest, LargeGetImageGrabsComeInStripsThatMatchSharedMemory)
{
    // Thin windows on and around the strips' boundaries, and one reaching the last row.
    for (int y : { 3, 33, 34, 35, 36, 500, 1078 }) {
        // The height is 1 to 3 rows and the colour follows odd or even y. For y=35 that gives 35 %
        // 3 = 2, so three red rows from 35 to 37; for y=34 it gives two blue rows, 34 and 35. Rows
        // that differ from their neighbours make a lost, repeated or shifted strip visible.
        createWindow(QRect(1920 + y, y, 300, 1 + y % 3), y % 2 ? red : blue);
    }
    createWindow(QRect(1920 + 1500, 1075, 20, 5), yellow);
    waitForPaint();
    X11CaptureBackend plain({ {}, X11CaptureBackend::GrabMethod::getImage, 1.0 });
    X11CaptureBackend shm({ {}, X11CaptureBackend::GrabMethod::sharedMemory, 1.0 });
    // The whole primary, then an area that starts three pixels inside the left monitor and at an
    // odd offset, then a column one pixel wide. They change the row length and the starting row,
    // so the strips fall differently on the screen.
    for (const QRect& rect : { QRect(1920, 0, 1920, 1080), QRect(1917, 3, 1921, 1077), QRect(1950, 30, 1, 1050) }) {
        const QImage a = plain.grabRoot(rect);
        const QImage b = shm.grabRoot(rect);
        ASSERT_EQ(a.size(), rect.size());
        EXPECT_TRUE(a == b) << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
    }
    const QImage whole = plain.grabRoot(QRect(1920, 0, 1920, 1080));
    // Row 35 is covered by both the blue window from y=34 and the red one from y=35; the red one
    // was created later and lies on top. One row up only the blue one is there.
    EXPECT_EQ(whole.pixel(40, 35), rgb(red));
    EXPECT_EQ(whole.pixel(40, 34), rgb(blue));
    // Row 1079 is the last one, so this fails if the final, possibly shorter, strip is dropped.
    EXPECT_EQ(whole.pixel(1510, 1079), rgb(yellow));
    EXPECT_EQ(qAlpha(whole.pixel(1000, 800)), 255);
}

TEST_F(X11CaptureTest, AFailedGetImageLetsTheServerGo)
{
    // The window is 100 pixels square while the request below asks for 200x2000. The X server
    // answers GetImage with an error when the area reaches outside the window, which is what makes
    // the grab fail.
    const xcb_window_t window = createWindow(QRect(1920 + 10, 10, 100, 100), green);
    waitForPaint();
    // A second client is needed because a server grab does not hold up the client that owns it. It
    // is connected before the failing call, so only its later request can be affected.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    // Many strips, the first one already outside the window.
    EXPECT_THROW(X11Image::get(c, window, QRect(0, 0, 200, 2000), 0), ScreenCaptureError);
    // Another client is served again: the grab of the server ended.
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(other);
    // The request sits in xcb's output buffer until it is flushed, and polling the descriptor does
    // not flush it.
    xcb_flush(other);
    pollfd fd { xcb_get_file_descriptor(other), POLLIN, 0 };
    // Waiting for the reply directly would hang the test if the server were still grabbed. Polling
    // gives up after 20 seconds and turns that into an ordinary failure.
    const bool answered = ::poll(&fd, 1, 20000) == 1;
    EXPECT_TRUE(answered);
    if (answered) {
        std::free(xcb_get_input_focus_reply(other, cookie, nullptr));
    } else {
        // xcb keeps an unread reply queued for its caller, so one that is given up on has to be
        // discarded explicitly.
        xcb_discard_reply(other, cookie.sequence);
    }
    xcb_disconnect(other);
    // And the connection that failed still grabs.
    EXPECT_EQ(X11Image::get(c, window, QRect(0, 0, 100, 100), 0).pixel(50, 50), rgb(green));
}

TEST_F(X11CaptureTest, SharedMemoryGrabsKeepTheirPixelsWhileHeld)
{
    const QRect rect(1920 + 10, 10, 64, 32);
    // Declared outside the block so that the image outlives the backend that made it.
    std::optional<QImage> first;
    {
        X11CaptureBackend shm({ {}, X11CaptureBackend::GrabMethod::sharedMemory, 1.0 });
        ASSERT_TRUE(shm.usesSharedMemory());
        const xcb_window_t window = createWindow(rect, yellow);
        waitForPaint();
        first = shm.grabRoot(rect);
        xcb_destroy_window(c, window);
        // Blue takes exactly the place yellow had, so if the second grab reused the first one's
        // memory, the held image would turn blue.
        createWindow(rect, blue);
        waitForPaint();
        // The server writes the next grab of the same size elsewhere while
        // the first one is still held.
        const QImage second = shm.grabRoot(rect);
        EXPECT_EQ(second.pixel(5, 5), rgb(blue));
        EXPECT_EQ(first->pixel(5, 5), rgb(yellow));
        EXPECT_EQ(qAlpha(second.pixel(63, 31)), 255);
    }
    // Its pixels outlive the backend and its connection, and stay writable.
    EXPECT_EQ(first->pixel(5, 5), rgb(yellow));
    first->fill(Qt::red);
    EXPECT_EQ(first->pixel(63, 31), QColor(Qt::red).rgb());
}

TEST_F(X11CaptureTest, AGrabShownAsAWindowBackgroundIsDrawnByTheServerAsTheWindowMaps)
{
    // The test takes a picture of a yellow window, replaces that window with a blue one and then
    // maps a window whose background is the picture. Yellow on screen afterwards can only come
    // from the background.
    const QRect rect(1920 + 200, 200, 120, 80);
    const xcb_window_t below = createWindow(rect, yellow);
    waitForPaint();
    X11CaptureBackend shm({ {}, X11CaptureBackend::GrabMethod::sharedMemory, 1.0 });
    const QImage grab = shm.grabRoot(rect);
    ASSERT_EQ(grab.pixel(5, 5), rgb(yellow));

    // A window that never paints itself, mapped once what the grab shows is gone.
    const xcb_window_t window = xcb_generate_id(c);
    // The values must follow the bit order of the mask: background pixmap first, then
    // override-redirect. With no background the server leaves the existing screen contents in
    // place when the window is mapped.
    const uint32_t values[] = { XCB_BACK_PIXMAP_NONE, 1 };
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, int16_t(rect.x()), int16_t(rect.y()),
        uint16_t(rect.width()), uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
        XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
    // The backends use connections of their own, so the server must know the window before they
    // name it.
    sync();
    // A copied image has the same pixels but lives in ordinary memory, so it is refused, as is a
    // grab from the backend without shared memory. Callers have to be ready for false and paint by
    // themselves.
    EXPECT_FALSE(shm.showGrabAsWindowBackground(window, grab.copy()));
    X11CaptureBackend plain({ {}, X11CaptureBackend::GrabMethod::getImage, 1.0 });
    EXPECT_FALSE(plain.showGrabAsWindowBackground(window, plain.grabRoot(rect)));
    ASSERT_TRUE(shm.showGrabAsWindowBackground(window, grab));
    xcb_destroy_window(c, below);
    createWindow(rect, blue);
    // A new window is placed on top of its siblings, so the blue one now covers the still unmapped
    // window; without restacking it would hide the result.
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    waitForPaint();
    xcb_map_window(c, window);
    waitForPaint();
    const QImage shown = shm.grabRoot(rect);
    EXPECT_EQ(shown.pixel(5, 5), rgb(yellow));
    EXPECT_EQ(shown.pixel(119, 79), rgb(yellow));

    // Once taken away, an exposure leaves what lies below in place.
    shm.clearWindowBackground(window);
    // Unmapping uncovers the blue window, which the server repaints. Mapping again must then leave
    // that blue untouched, as there is no background left to draw.
    xcb_unmap_window(c, window);
    waitForPaint();
    EXPECT_EQ(shm.grabRoot(rect).pixel(5, 5), rgb(blue));
    xcb_map_window(c, window);
    waitForPaint();
    EXPECT_EQ(shm.grabRoot(rect).pixel(5, 5), rgb(blue));
    // Created by a direct xcb call and not through the fixture, so the test destroys it itself.
    xcb_destroy_window(c, window);
}

TEST_F(X11CaptureTest, SnapshotPerMonitorThenFinished)
{
    createWindow(QRect(1920 + 100, 100, 200, 100), red);
    createWindow(QRect(300, 200, 200, 100), green);
    waitForPaint();
    ScreenSnapshotProvider provider(backend);
    const auto content = backend->shareableContent({});
    std::vector<ScreenSnapshotTarget> targets;
    for (const auto& d : content.displays) {
        targets.push_back({ d.displayID, d.bounds, 1.0 });
    }
    // Events may arrive on another thread, so the handler, the wait and the checks below all take
    // this lock.
    std::mutex mutex;
    std::vector<ScreenSnapshotEvent> events;
    provider.capture(targets, {}, [&](const ScreenSnapshotEvent& e) {
        std::lock_guard guard(mutex);
        events.push_back(e);
    });
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        std::lock_guard guard(mutex);
        return events.size() == 3;
    }));
    std::lock_guard guard(mutex);
    // Two images and one closing event are expected. The images may come in either order, which is
    // why the loop tells them apart by display ID; only the closing event has a fixed place.
    EXPECT_EQ(events[2].kind, ScreenSnapshotEvent::Kind::finished);
    for (int i = 0; i < 2; ++i) {
        const auto& e = events[size_t(i)];
        ASSERT_EQ(e.kind, ScreenSnapshotEvent::Kind::image);
        ASSERT_EQ(e.image.size(), QSize(1920, 1080));
        // Pixels are counted from the monitor's own corner. The red window covers x=100 to 299 of
        // the primary and the green one x=300 to 499 of the left monitor.
        if (e.displayID == output) {
            EXPECT_EQ(e.image.pixel(150, 150), rgb(red));
        } else {
            EXPECT_EQ(e.displayID, leftName);
            EXPECT_EQ(e.image.pixel(350, 250), rgb(green));
        }
    }

    // A cancelled request delivers nothing.
    std::atomic<int> late { 0 };
    auto cancel = provider.capture(targets, {}, [&](const ScreenSnapshotEvent&) { ++late; });
    cancel();
    // The condition cannot become true, so this simply uses up the time limit and gives stray
    // events a chance to arrive.
    TestSupport::waitUntil([] { return false; }, 300);
    EXPECT_EQ(late.load(), 0);
}

TEST_F(X11CaptureTest, DetectorListsTestWindowsFrontToBack)
{
    const xcb_window_t back = createWindow(QRect(1920 + 100, 100, 300, 200), red);
    const xcb_window_t front = createWindow(QRect(1920 + 200, 150, 300, 200), blue);
    const xcb_window_t thin = createWindow(QRect(1920 + 600, 100, 1, 300), green);
    const xcb_window_t menu = createWindow(QRect(1920 + 700, 100, 100, 100), yellow);
    const xcb_window_t own = createWindow(QRect(1920 + 900, 100, 100, 100), yellow);
    // 1900x1000 is about 92 % of the 1920x1080 area handed to the detector, enough to count as a
    // cover. It is absent from the stacking list published below, so the detector has to come
    // across it in another way.
    const xcb_window_t cover = createWindow(QRect(1920, 0, 1900, 1000), green, true);
    setProperty32(menu, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, { atom("_NET_WM_WINDOW_TYPE_POPUP_MENU") });
    const uint32_t ownPid = uint32_t(getpid());
    setProperty32(own, "_NET_WM_PID", XCB_ATOM_CARDINAL, { ownPid });
    // WM_CLASS holds two strings, instance and class, each ended by a zero byte. sizeof counts all
    // 13 bytes, where strlen would stop after "back". The class is what the detector reports as
    // the name.
    const char wmClass[] = "back\0BackApp";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, back, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
    // No window manager runs: publish the stacking list ourselves (bottom to top).
    setProperty32(root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, { back, thin, front, menu, own });

    auto result = WindowDetector::snapshot(1920.0 * 1080.0, *backend, { { own, WindowLevel::screenSaver } });
    ASSERT_FALSE(result.error) << result.error->errorDescription().toStdString();
    std::vector<quint32> ids;
    for (const auto& w : result.windows) {
        ids.push_back(w.windowID);
    }
    // The covering override-redirect window (layer 101, > 80 %), the 1-pixel
    // window and our own overlay-level window are left out.
    EXPECT_EQ(ids, (std::vector<quint32> { menu, front, back }));
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(result.windows.size(), 3u);
    EXPECT_EQ(result.windows[0].layer, WindowLevel::popUpMenu);
    EXPECT_EQ(result.windows[2].frame, QRectF(100, 100, 300, 200));
    EXPECT_EQ(result.windows[2].name, "BackApp");
    (void)cover;

    WindowDetector detector;
    detector.apply(result.windows);
    // The point lies in both windows: back spans x=100 to 399 and front x=200 to 499. The front
    // one wins because the list runs front to back, the reverse of the published property.
    EXPECT_EQ(detector.windowAt(QPointF(250, 175))->windowID, front);

    // A stacking list of another type is refused.
    setProperty32(root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_CARDINAL, { back });
    result = WindowDetector::snapshot(1920.0 * 1080.0, *backend);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->errorDescription(), "The X server returned an unexpected window list payload");
}

TEST_F(X11CaptureTest, RedirectedWindowGivesItsOwnPixelsEvenWhenCovered)
{
    // A redirected window has off-screen storage of its own, so its covered pixels still exist.
    // The red window hides its first 80 columns and rows; pixel (5, 5) is thus under red on screen
    // and must still come out blue.
    const xcb_window_t window = createWindow(QRect(1920 + 100, 300, 160, 120), blue, false, true);
    createWindow(QRect(1920 + 80, 280, 100, 100), red); // covers part of it
    waitForPaint();
    const ScreenCapturer::Environment environment { backend, {}, {}, {} };
    auto image = ScreenCapturer::capture(environment, window, QSizeF(160, 120), 5.0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pointSize, QSizeF(160, 120));
    EXPECT_EQ(image->pixels.pixel(5, 5), rgb(blue));
    EXPECT_EQ(image->pixels.pixel(159, 119), rgb(blue));
}

TEST_F(X11CaptureTest, WithoutAnEwmhWindowManagerTheIcccmClientsAreListedInStackingOrder)
{
    // A reparenting window manager without EWMH: frames holding clients that
    // carry WM_STATE, and a top-level window nobody manages.
    const xcb_window_t frame = createWindow(QRect(1920 + 100, 100, 300, 220), red);
    const xcb_window_t client = xcb_generate_id(c);
    const uint32_t white = 0xffffff;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, client, frame, 0, 20, 300, 200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &white);
    xcb_map_window(c, client);
    // Under ICCCM the two values are the state, 1 for normal, and the icon window, here none. The
    // property's type is WM_STATE itself.
    setProperty32(client, "WM_STATE", atom("WM_STATE"), { 1, 0 });
    const xcb_window_t top = createWindow(QRect(1920 + 200, 150, 100, 100), blue);
    setProperty32(top, "WM_STATE", atom("WM_STATE"), { 1, 0 });
    createWindow(QRect(1920 + 500, 150, 100, 100), green); // no WM_STATE: not a client
    const xcb_window_t menu = createWindow(QRect(1920 + 700, 150, 100, 100), yellow, true);
    // Only the frame carries a _NET_WM_PID (of another process): for the
    // others the X-Resource extension names the process that made them.
    xcb_delete_property(c, menu, atom("_NET_WM_PID"));
    xcb_delete_property(c, top, atom("_NET_WM_PID"));
    sync();

    const WindowListResult list = backend->onScreenWindowList();
    ASSERT_EQ(list.status, WindowListResult::Status::ok);
    std::vector<quint32> ids;
    for (const auto& entry : list.entries) {
        ids.push_back(*entry.windowNumber);
    }
    // Front to back, with the client listed in place of its frame. The menu has no WM_STATE and is
    // still listed, as it is override-redirect, while the plain unmanaged window is left out.
    EXPECT_EQ(ids, (std::vector<quint32> { menu, top, client }));
    ASSERT_EQ(list.entries.size(), 3u);
    EXPECT_EQ(list.entries[0].layer, WindowLevel::popUpMenu);
    EXPECT_EQ(list.entries[0].ownerPID, getpid());
    EXPECT_EQ(list.entries[1].ownerPID, getpid());
    // The frame's bounds stand for the client's.
    EXPECT_EQ(list.entries[2].bounds, QRectF(100, 100, 300, 220));
    EXPECT_EQ(list.entries[2].ownerPID, getpid());
}

TEST_F(X11CaptureTest, WindowCaptureRedirectsAnUnredirectedWindowForTheGrabOnly)
{
    const xcb_window_t window = createWindow(QRect(1920 + 400, 300, 160, 120), green);
    // Content the window drew itself, in its visible part.
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND, &red);
    // The server can repaint a window's background by itself but not what a client has drawn. This
    // mark shows whether redirecting the window for the grab loses such content; it stays clear of
    // the covered corner, which ends at x=39.
    const xcb_rectangle_t mark { 100, 10, 40, 30 };
    xcb_poly_fill_rectangle(c, window, gc, 1, &mark);
    xcb_free_gc(c, gc);
    // Another window covers its top-left corner.
    createWindow(QRect(1920 + 380, 280, 60, 50), blue);
    sync();
    const ScreenCapturer::Environment environment { backend, {}, {}, {} };
    ScreenCapturer::Failure failure;
    auto image = ScreenCapturer::capture(environment, window, QSizeF(160, 120), 5.0, &failure);
    ASSERT_TRUE(image);
    EXPECT_FALSE(failure.timedOut);
    EXPECT_EQ(image->pointSize, QSizeF(160, 120));
    // The visible part is exact; the covered part is the window's own repaint.
    EXPECT_EQ(image->pixels.pixel(120, 25), rgb(red));
    EXPECT_EQ(image->pixels.pixel(80, 100), rgb(green));
    EXPECT_EQ(image->pixels.pixel(5, 5), rgb(green));
    EXPECT_EQ(image->pixels.pixel(159, 119), rgb(green));

    // The redirect is released: nobody keeps the window's pixels any more.
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    // Naming the pixmap of a window that is not redirected is an error in the Composite extension,
    // so getting an error here proves that the redirect has ended.
    TestSupport::XcbReply<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, window, pixmap)));
    EXPECT_TRUE(error);

    // The preparation borrows the window's own outline.
    const QRectF captureRect(400, 300, 160, 120);
    auto crop = ScreenCapturer::capture(environment, captureRect, screenOf(0), {}, nullptr, 5.0);
    ASSERT_TRUE(crop);
    auto loader = WindowCaptureSource::create(backend)->makeLoader();
    auto task = WindowCapturePreparation::capture(
        window, captureRect.size(), 2.0, loader, WindowCapturePreparation::Debounce::off);
    WindowCapturePreparation preparation(*crop, captureRect, QRectF(0, 0, 1920, 1080), task);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return preparation.isComplete(); }));
    // An opaque corner means the square outline of the real window was used. The fallback to the
    // snapshot crop would round it off and leave this pixel transparent.
    EXPECT_EQ(preparation.image()->pixels.pixelColor(0, 0).alpha(), 255);
}

TEST_F(X11CaptureTest, WindowCaptureFailuresNameTheirCause)
{
    // Two ways to have nothing to grab: a window that exists but is unmapped, and an ID that was
    // generated without a window being created for it.
    const xcb_window_t hidden = createWindow(QRect(1920 + 400, 300, 160, 120), green);
    xcb_unmap_window(c, hidden);
    const xcb_window_t gone = xcb_generate_id(c);
    sync();
    const struct {
        xcb_window_t window;
        ScreenCaptureError::Cause cause;
    } cases[] = {
        { hidden, ScreenCaptureError::Cause::windowNotShown },
        { gone, ScreenCaptureError::Cause::windowGone },
    };
    for (const auto& [window, cause] : cases) {
        try {
            backend->captureWindow(window);
            // Reached only if no exception was thrown. It records a failure without leaving the
            // loop, so the other case still runs.
            ADD_FAILURE() << "captured " << window;
        } catch (const ScreenCaptureError& error) {
            EXPECT_EQ(error.cause(), cause) << error.message().toStdString();
        }
    }
    // Constructed outside the try block on purpose of the check: a backend for an unreachable
    // display can be created, and the error appears only when it is asked to capture.
    X11CaptureBackend nowhere({ ":4242", X11CaptureBackend::GrabMethod::automatic, 1.0 });
    try {
        nowhere.captureWindow(hidden);
        ADD_FAILURE();
    } catch (const ScreenCaptureError& error) {
        EXPECT_EQ(error.cause(), ScreenCaptureError::Cause::noDisplay);
    }
    // A window that is gone yields nothing through the capturer, and the preparation
    // falls back to the rounded snapshot crop.
    const ScreenCapturer::Environment environment { backend, {}, {}, {} };
    const QRectF captureRect(400, 300, 160, 120);
    // Shown again so that the screen crop below holds green pixels; the preparation is still given
    // the ID that has no window.
    xcb_map_window(c, hidden);
    sync();
    auto crop = ScreenCapturer::capture(environment, captureRect, screenOf(0), {}, nullptr, 5.0);
    ASSERT_TRUE(crop);
    auto loader = WindowCaptureSource::create(backend)->makeLoader();
    auto task = WindowCapturePreparation::capture(
        gone, captureRect.size(), 2.0, loader, WindowCapturePreparation::Debounce::off);
    WindowCapturePreparation preparation(*crop, captureRect, QRectF(0, 0, 1920, 1080), task);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return preparation.isComplete(); }));
    // The middle keeps the green of the crop, while the corner is transparent because the fallback
    // cuts rounded corners.
    EXPECT_EQ(preparation.image()->pixels.pixelColor(80, 60), QColor(Qt::green));
    EXPECT_EQ(preparation.image()->pixels.pixelColor(0, 0).alpha(), 0);
}

} // namespace
