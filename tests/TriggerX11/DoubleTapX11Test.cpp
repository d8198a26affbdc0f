#include "Platform/ActiveWindowChanges.h"
#include "Platform/GlobalInputMonitor.h"
#include "Trigger/KeyMonitor.h"
#include "support/TestSupport.h"
#include "support/x11/X11TestServer.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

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

// Two taps of Ctrl that reach the server together, within a millisecond or two.
void doubleTap(const TestSupport::X11TestServer& server)
{
    for (int i = 0; i < 2; ++i) {
        send(server, XCB_KEY_PRESS, kControl);
        send(server, XCB_KEY_RELEASE, kControl);
    }
    server.sync();
}

// The server's time now: that of a property change on a window of our own.
std::optional<quint32> serverTime(TestSupport::X11TestServer& server)
{
    xcb_connection_t* c = server.connection();
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, server.root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    server.setProperty32(window, "VISTEL_TEST_CLOCK", XCB_ATOM_CARDINAL, { 1 });
    server.sync();
    std::optional<quint32> time;
    TestSupport::waitUntil([&] {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && notify->window == window) {
                time = notify->time;
            }
            std::free(event);
        }
        return time.has_value();
    });
    xcb_destroy_window(c, window);
    return time;
}

// Root property changes reach the program's connection in the order they
// were made. An earlier test's last change (the test server deletes the
// active window as it goes) may still be on its way: once a later marker
// change has been read, it has been handed on too.
bool rootChangesCaughtUp(TestSupport::X11TestServer& server)
{
    struct Marker final : QAbstractNativeEventFilter {
        xcb_window_t root = 0;
        xcb_atom_t atom = 0;
        bool seen = false;
        bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
        {
            const auto* event = static_cast<const xcb_generic_event_t*>(message);
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (type == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
                && notify->window == root && notify->atom == atom) {
                seen = true;
            }
            return false;
        }
    } marker;
    marker.root = server.root();
    marker.atom = server.atom("VISTEL_TEST_MARKER");
    QCoreApplication::instance()->installNativeEventFilter(&marker);
    server.setProperty32(server.root(), "VISTEL_TEST_MARKER", XCB_ATOM_CARDINAL, { 1 });
    server.sync();
    const bool seen = TestSupport::waitUntil([&] { return marker.seen; });
    QCoreApplication::instance()->removeNativeEventFilter(&marker);
    return seen;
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
    changes->setHandler([&](quint32) { ++reports; });
    ASSERT_TRUE(rootChangesCaughtUp(server));
    reports = 0;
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

TEST(DoubleTapX11, TapsCountByWhenTheyHappenedHoweverLateTheProgramGetsToThem)
{
    TestSupport::ScopedDefaults defaults;
    TestSupport::X11TestServer server;
    ASSERT_TRUE(server.isConnected());
    const std::unique_ptr<GlobalInputMonitor> input = GlobalInputMonitorFactory::make();
    ASSERT_TRUE(input->isAvailable());
    int triggers = 0;
    KeyMonitor monitor(
        *input, [&](const CaptureTriggerContext&) { ++triggers; }, [] {});
    // A busy program: once it has the first tap it is away for longer than
    // the 0.3 s a double tap may take before it reads the second.
    bool away = false;
    const auto busy = input->addMonitor([&](const GlobalInputMonitor::Event& event) {
        if (event.modifiers == 0 && !away) {
            away = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
        }
    });
    doubleTap(server);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return triggers > 0; }));
    EXPECT_TRUE(away);
    QCoreApplication::processEvents();
    EXPECT_EQ(triggers, 1);
}

TEST(DoubleTapX11, TapsAndActiveWindowChangesAreStampedWithTheServersTime)
{
    TestSupport::X11TestServer server;
    ASSERT_TRUE(server.isConnected());
    const std::unique_ptr<GlobalInputMonitor> input = GlobalInputMonitorFactory::make();
    ASSERT_TRUE(input->isAvailable());
    const std::unique_ptr<ActiveWindowChanges> changes = ActiveWindowChangesFactory::make();
    std::vector<quint32> tapTimes;
    const auto watch
        = input->addMonitor([&](const GlobalInputMonitor::Event& event) { tapTimes.push_back(event.serverTimeMs); });
    std::vector<quint32> changeTimes;
    changes->setHandler([&](quint32 serverTimeMs) { changeTimes.push_back(serverTimeMs); });
    ASSERT_TRUE(rootChangesCaughtUp(server));
    changeTimes.clear();

    const std::optional<quint32> before = serverTime(server);
    tap(server, kControl);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return tapTimes.size() == 2; }));
    server.setProperty32(server.root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, { 0x1234 });
    server.sync();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !changeTimes.empty(); }));
    const std::optional<quint32> after = serverTime(server);

    // One clock, in the order things happened at the server.
    ASSERT_TRUE(before && after && tapTimes[0] != 0 && tapTimes[1] != 0 && changeTimes[0] != 0);
    const std::vector<quint32> times { *before, tapTimes[0], tapTimes[1], changeTimes[0], *after };
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()))
        << "before " << times[0] << ", taps " << times[1] << " " << times[2] << ", change " << times[3] << ", after "
        << times[4];
    EXPECT_LT(*after - *before, 60000u) << "stamps of one clock, taken within the test";
}
