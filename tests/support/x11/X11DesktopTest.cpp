#include "support/x11/X11DesktopTest.h"

#include "support/TestSupport.h"

#include <QGuiApplication>

namespace TestSupport {

bool onPrivateXvfb()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && qEnvironmentVariableIsSet("VISTEL_PRIVATE_XVFB");
}

void X11DesktopTest::SetUp()
{
    if (!onPrivateXvfb()) {
        GTEST_SKIP() << "needs the private Xvfb (scripts/xvfb)";
    }
    server = std::make_unique<X11TestServer>();
    ASSERT_TRUE(server->isConnected());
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
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c,
        xcb_get_property(c, 0, server.root(), server.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    return reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 4;
}

} // namespace

bool X11DesktopTest::startWindowManager()
{
    openbox = std::make_unique<DesktopProcess>("openbox", QStringList { "--sm-disable" });
    return waitUntil(
        [&] { return windowManagerRunning(server->connection()) && announcedOnRoot(*server); }, kDesktopStartMs);
}

bool X11DesktopTest::startCompositor()
{
    picom = std::make_unique<DesktopProcess>("picom", QStringList { "--backend", "xrender", "--config", "/dev/null" });
    return waitUntil([&] { return compositingManagerRunning(server->connection()); }, kDesktopStartMs);
}

} // namespace TestSupport
