/*
 * Brings a test to a known desktop state by polling until a started program or changed screen is
 * ready. SetUp opens the connection the later checks use, and the start methods dereference it
 * unchecked, so they may run only after a SetUp that was neither skipped nor failed. The window
 * manager counts as ready in two stages: its marks are on the server, then it answers a request.
 */
#include "support/x11/X11DesktopTest.h"

#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace TestSupport {

bool onPrivateXvfb()
{
    // The variable only has to be set: its value is not read, so an empty one counts too.
    return QGuiApplication::platformName() == QLatin1String("xcb") && qEnvironmentVariableIsSet("VISTEL_PRIVATE_XVFB");
}

bool qtScreensAreTheMonitors(const X11TestServer& server)
{
    std::vector<QRect> monitors = server.monitorRects();
    std::vector<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.push_back(screen->geometry());
    }
    // Qt and the server may list the same monitors in a different order, so both lists are sorted
    // by left edge, then top edge: (1920,0), (0,0) and (0,0), (1920,0) compare equal.
    const auto byPosition
        = [](const QRect& a, const QRect& b) { return std::pair(a.x(), a.y()) < std::pair(b.x(), b.y()); };
    std::sort(monitors.begin(), monitors.end(), byPosition);
    std::sort(screens.begin(), screens.end(), byPosition);
    return screens == monitors;
}

void X11DesktopTest::SetUp()
{
    // Checked before a connection is made, so a skipped test leaves all three pointers null, which
    // the resets in TearDown accept.
    if (!onPrivateXvfb()) {
        GTEST_SKIP() << "needs the private Xvfb (scripts/xvfb)";
    }
    server = std::make_unique<X11TestServer>();
    ASSERT_TRUE(server->isConnected());
    ASSERT_TRUE(waitUntil([&] { return qtScreensAreTheMonitors(*server); }));
}

void X11DesktopTest::TearDown()
{
    picom.reset();
    openbox.reset();
    server.reset();
}

namespace {

bool announcedOnRoot(const X11TestServer& server)
{
    xcb_connection_t* c = server.connection();
    // The length counts units of four bytes: one window id reads as format 32 and 4 bytes, while
    // an unset property has format 0.
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c,
        xcb_get_property(c, 0, server.root(), server.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    return reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 4;
}

// Whether the window manager has answered a request for the frame extents
// of an unmapped window of ours. The request is sent again every 100 ms: each
// one wakes a manager that sleeps on events it has already taken in, and the
// answer comes after every event that reached it before.
bool answersFrameExtentRequests(const X11TestServer& server, int timeoutMs)
{
    xcb_connection_t* c = server.connection();
    // A new window for each call: the answer stays on the window as a property, so a reused one
    // would pass off an old answer as new.
    const xcb_window_t probe = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, probe, server.root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_client_message_event_t request {};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = probe;
    request.type = server.atom("_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = server.atom("_NET_FRAME_EXTENTS");
    QElapsedTimer sinceRequest;
    const bool answered = waitUntil(
        [&] {
            // The timer is invalid until its first start, so the first pass sends at once. Later
            // passes read the property each time but send only after 100 ms.
            if (!sinceRequest.isValid() || sinceRequest.elapsed() >= 100) {
                xcb_send_event(c, 0, server.root(),
                    XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                    reinterpret_cast<const char*>(&request));
                sinceRequest.start();
            }
            XcbReply<xcb_get_property_reply_t> reply(
                xcb_get_property_reply(c, xcb_get_property(c, 0, probe, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
            // The answer is four 32-bit widths, one for each side, hence 16 bytes.
            return reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 16;
        },
        timeoutMs);
    xcb_destroy_window(c, probe);
    server.sync();
    return answered;
}

} // namespace

bool X11DesktopTest::startWindowManager()
{
    openbox = std::make_unique<DesktopProcess>("openbox", QStringList { "--sm-disable" });
    // The two waits run one after the other, each with its own limit, so a start can take about 40
    // s before it fails.
    return waitUntil(
               [&] { return windowManagerRunning(server->connection()) && announcedOnRoot(*server); }, kDesktopStartMs)
        && answersFrameExtentRequests(*server, kDesktopStartMs);
}

bool X11DesktopTest::windowManagerCaughtUp() const
{
    return answersFrameExtentRequests(*server, kDesktopStartMs);
}

bool X11DesktopTest::startCompositor()
{
    picom = std::make_unique<DesktopProcess>("picom", QStringList { "--backend", "xrender", "--config", "/dev/null" });
    return waitUntil([&] { return compositingManagerRunning(server->connection()); }, kDesktopStartMs);
}

} // namespace TestSupport
