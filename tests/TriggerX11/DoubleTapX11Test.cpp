#include "Platform/ActiveWindowChanges.h"
#include "Platform/GlobalInputMonitor.h"
#include "Trigger/KeyMonitor.h"
#include "support/TestSupport.h"
#include "support/x11/X11TestServer.h"

#include <xcb/xtest.h>

#include <gtest/gtest.h>

namespace {

constexpr xcb_keycode_t kControl = 37;
constexpr xcb_keycode_t kShift = 50;

void send(const TestSupport::X11TestServer& server, uint8_t type, xcb_keycode_t key)
{
    xcb_test_fake_input(server.connection(), type, key, XCB_CURRENT_TIME, server.root(), 0, 0, 0);
}

void tap(const TestSupport::X11TestServer& server, xcb_keycode_t key)
{
    send(server, XCB_KEY_PRESS, key);
    send(server, XCB_KEY_RELEASE, key);
    server.sync();
}

} // namespace

TEST(DoubleTapX11, OneDoubleTapOfCtrlTriggersOnceAndShiftBetweenCancels)
{
    TestSupport::ScopedDefaults defaults;
    // Generous for a loaded machine; the gesture logic has its own table test.
    defaults.db().setDouble(QStringLiteral("doubleTapInterval"), 2.0);
    TestSupport::X11TestServer server;
    ASSERT_TRUE(server.isConnected());
    const std::unique_ptr<GlobalInputMonitor> input = GlobalInputMonitorFactory::make();
    ASSERT_TRUE(input->isAvailable());
    int triggers = 0;
    int countdowns = 0;
    KeyMonitor monitor(
        *input, [&](const CaptureTriggerContext&) { ++triggers; }, [&] { ++countdowns; });
    // The key monitor has had every tap once this later subscriber saw its
    // release (down and up are one modifier change each); what it triggers
    // then is already posted.
    size_t changes = 0;
    const auto watch = input->addMonitor([&](const GlobalInputMonitor::Event&) { ++changes; });
    const auto tapsSeen = [&](size_t taps) {
        const bool seen = TestSupport::waitUntil([&] { return changes >= 2 * taps; });
        QCoreApplication::processEvents();
        return seen;
    };

    tap(server, kControl);
    tap(server, kControl);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return triggers > 0; }));
    // A third tap starts a new gesture; its partner never comes.
    tap(server, kControl);
    ASSERT_TRUE(tapsSeen(3));
    EXPECT_EQ(triggers, 1);

    monitor.resetSequence();
    tap(server, kControl);
    tap(server, kShift);
    tap(server, kControl);
    ASSERT_TRUE(tapsSeen(6));
    EXPECT_EQ(triggers, 1);
    EXPECT_EQ(countdowns, 0);
}

TEST(DoubleTapX11, ANewActiveWindowIsReported)
{
    TestSupport::X11TestServer server;
    ASSERT_TRUE(server.isConnected());
    const std::unique_ptr<ActiveWindowChanges> changes = ActiveWindowChangesFactory::make();
    int reports = 0;
    changes->setHandler([&] { ++reports; });
    // What a window manager does when another window becomes active.
    server.setProperty32(server.root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, { 0x1234 });
    server.sync();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return reports > 0; }));
    // Other root properties are not reported.
    const int seen = reports;
    server.setProperty32(server.root(), "VISTEL_TEST_PROPERTY", XCB_ATOM_CARDINAL, { 1 });
    server.setProperty32(server.root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, { 0x5678 });
    server.sync();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return reports > seen; }));
    EXPECT_EQ(reports, seen + 1);
}
