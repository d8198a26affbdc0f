#include "Platform/FFmpeg/FFmpegVideoFrameReader.h"
#include "Platform/KeyMapping.h"
#include "support/MediaProbe.h"
#include "support/TestSupport.h"
#include "support/scroll/ScrollingListWindow.h"
#include "support/dbus/FakeFileManager.h"
#include "support/dbus/PrivateSessionBus.h"
#include "support/x11/RootScreenshot.h"
#include "support/x11/SlowClipboardOwner.h"
#include "support/x11/X11DesktopTest.h"
#include "support/x11/XdoTool.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <xcb/randr.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// X keycodes of the keys by position, as the program maps them (Command is
// the Ctrl key here).
xcb_keycode_t keyAt(quint32 keyCode)
{
    return xcb_keycode_t(KeyMapping::x11KeycodeFromKeyCode(keyCode).value_or(0));
}

const xcb_keycode_t kEscape = keyAt(KeyMapping::kVK_Escape);
const xcb_keycode_t kReturn = keyAt(KeyMapping::kVK_Return);
const xcb_keycode_t kControl = keyAt(0x37);
const xcb_keycode_t kShift = keyAt(0x38);
const xcb_keycode_t kA = keyAt(0x00);
const xcb_keycode_t kR = keyAt(0x0F);

constexpr quint32 kDesktopColour = 0x1e5a32;

// Ctrl+Shift+A takes a screenshot (and turns the double tap off), Ctrl+Shift+R
// records, Ctrl+Shift+P pins.
const QByteArray kScreenshotKey
    = R"("screenshotHotkeyKeyCode": {"int": 0}, "screenshotHotkeyModifiers": {"int": 768},)";
const QByteArray kRecordAndPinKeys = R"("recordHotkeyKeyCode": {"int": 15}, "recordHotkeyModifiers": {"int": 768},
    "quickPinHotkeyKeyCode": {"int": 35}, "quickPinHotkeyModifiers": {"int": 768},)";
const xcb_keycode_t kP = keyAt(0x23);
// Ctrl+Shift+E edits the clipboard's image, Ctrl+Shift+F the first copied image file.
const QByteArray kEditKeys
    = R"("clipboardImageEditHotkeyKeyCode": {"int": 14}, "clipboardImageEditHotkeyModifiers": {"int": 768},
    "selectedImageEditHotkeyKeyCode": {"int": 3}, "selectedImageEditHotkeyModifiers": {"int": 768},)";
const xcb_keycode_t kE = keyAt(0x0E);
const xcb_keycode_t kF = keyAt(0x03);
// Ctrl+Shift+T pins the clipboard's text.
const QByteArray kTextPinKey
    = R"("clipboardTextPinHotkeyKeyCode": {"int": 17}, "clipboardTextPinHotkeyModifiers": {"int": 768},)";
const xcb_keycode_t kT = keyAt(0x11);
constexpr uint16_t kControlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;

std::string describe(const std::vector<QRect>& rects)
{
    std::string text;
    for (const QRect& r : rects) {
        text += QStringLiteral("(%1, %2, %3 x %4) ").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    }
    return text;
}

// The program as a user starts it: its own home, runtime folder and session
// bus, the launch gate passed (autostart entry present), Return stored as the
// shortcut that copies the edit.
class CaptureRoadX11 : public TestSupport::X11DesktopTest {
protected:
    void SetUp() override
    {
        X11DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(bus.isRunning());
        // A test that reads what the program says sets separate channels.
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const xcb_window_t desktop = server->createWindow(QRect(0, 0, 3840, 1080), kDesktopColour);
        ASSERT_TRUE(startWindowManager());
        ASSERT_TRUE(TestSupport::waitUntil([&] { return isViewable(desktop); }));
    }

    // Stored settings beyond the copy key, as JSON members ending in a comma.
    void launch(const QByteArray& storedValues = {}) { launchWithSettingsFile(settingsFile(storedValues)); }

    static QByteArray settingsFile(const QByteArray& storedValues)
    {
        return R"({"version": 1, "values": {)" + storedValues + R"(
                "clipboardHotkeyKeyCode": {"int": 36}, "clipboardHotkeyModifiers": {"int": 0},
                "clipboardHotkeyMigrated": {"bool": true}}})";
    }

    QString settingsPath() const { return home.filePath(QStringLiteral("config/vistel/defaults.json")); }

    // The program with a settings file of exactly these bytes.
    void launchWithSettingsFile(const QByteArray& settings)
    {
        const QDir root(home.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("config/autostart")) && root.mkpath(QStringLiteral("config/vistel"))
            && root.mkpath(QStringLiteral("data")) && root.mkpath(QStringLiteral("run")));
        QFile::setPermissions(
            root.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        write(root.filePath(QStringLiteral("config/autostart/vistel.desktop")),
            "[Desktop Entry]\nType=Application\nName=vistel\nExec=vistel\n");
        write(settingsPath(), settings);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("VISTEL_PLATFORM"));
        program.setProcessEnvironment(environment);
        program.start(qEnvironmentVariable("VISTEL_BINARY"), {});
        ASSERT_TRUE(program.waitForStarted(10000));
        historyFolder = QDir(root.filePath(QStringLiteral("data/vistel/History")));
        ASSERT_TRUE(waitForPanelAt());
    }

    void TearDown() override
    {
        for (const auto& xclip : copiers) {
            if (xclip->state() != QProcess::NotRunning) {
                xclip->kill();
                xclip->waitForFinished();
            }
        }
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(10000)) {
                program.kill();
                program.waitForFinished();
            }
        }
        X11DesktopTest::TearDown();
    }

    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    bool isViewable(xcb_window_t window) const
    {
        xcb_connection_t* c = server->connection();
        TestSupport::XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    struct Panel {
        xcb_window_t window;
        QRect geometry;
    };

    bool overlayShows() const { return !overlayPanels().empty(); }

    std::vector<QRect> overlayPanelFrames() const
    {
        std::vector<QRect> frames;
        for (const Panel& panel : overlayPanels()) {
            frames.push_back(panel.geometry);
        }
        return frames;
    }

    bool overlayShowsAt(const QRect& geometry) const
    {
        const std::vector<Panel> panels = overlayPanels();
        return std::any_of(
            panels.begin(), panels.end(), [&](const Panel& panel) { return panel.geometry == geometry; });
    }

    // One of the panels has the keyboard (the one under the pointer).
    bool overlayHasKeyboardFocus() const
    {
        xcb_connection_t* c = server->connection();
        TestSupport::XcbReply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        const std::vector<Panel> panels = overlayPanels();
        return focus && std::any_of(panels.begin(), panels.end(), [&](const Panel& panel) {
            return panel.window == focus->focus;
        });
    }

    // The mapped monitor-sized panels of the program: the capture overlay.
    std::vector<Panel> overlayPanels() const { return panels(Mapped::only); }

    enum class Mapped { only, orNot };

    // The program's override-redirect windows of a monitor's size or more
    // (the narrowest monitor of a test is 1280 wide).
    std::vector<Panel> panels(Mapped mapped) const
    {
        return programWindows(mapped, [](QSize size) { return size.width() >= 1280 && size.height() >= 1080; });
    }

    // The program's override-redirect windows of a size that fits.
    std::vector<Panel> programWindows(Mapped mapped, const std::function<bool(QSize)>& sizeFits) const
    {
        std::vector<Panel> panels;
        xcb_connection_t* c = server->connection();
        TestSupport::XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, server->root()), nullptr));
        if (!tree) {
            return panels;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            TestSupport::XcbReply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr));
            if (!attributes || !attributes->override_redirect
                || (mapped == Mapped::only && attributes->map_state != XCB_MAP_STATE_VIEWABLE)) {
                continue;
            }
            TestSupport::XcbReply<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr));
            TestSupport::XcbReply<xcb_get_property_reply_t> pid(xcb_get_property_reply(
                c, xcb_get_property(c, 0, children[i], server->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr));
            if (geometry && sizeFits(QSize(geometry->width, geometry->height)) && pid
                && xcb_get_property_value_length(pid.get()) == 4
                && *static_cast<const quint32*>(xcb_get_property_value(pid.get())) == quint32(program.processId())) {
                panels.push_back({ children[i], QRect(geometry->x, geometry->y, geometry->width, geometry->height) });
            }
        }
        return panels;
    }

    static constexpr int kDesktopWidth = 3840;
    static constexpr int kDesktopHeight = 1080;

    // What the screen shows in the rectangle, row by row; empty when it
    // cannot be read.
    std::vector<quint32> rootPixels(const QRect& area) const
    {
        xcb_connection_t* c = server->connection();
        TestSupport::XcbReply<xcb_get_image_reply_t> image(xcb_get_image_reply(c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, server->root(), int16_t(area.x()), int16_t(area.y()),
                uint16_t(area.width()), uint16_t(area.height()), ~0U),
            nullptr));
        const int count = area.width() * area.height();
        if (!image || xcb_get_image_data_length(image.get()) < count * 4) {
            return {};
        }
        const auto* pixels = reinterpret_cast<const quint32*>(xcb_get_image_data(image.get()));
        return std::vector<quint32>(pixels, pixels + count);
    }

    std::vector<quint32> desktopPixels() const { return rootPixels(QRect(0, 0, kDesktopWidth, kDesktopHeight)); }

    // The light grey of the editor's toolbar strips.
    static bool isChromeLight(quint32 p)
    {
        const int r = (p >> 16) & 0xff;
        const int g = (p >> 8) & 0xff;
        const int b = p & 0xff;
        return r >= 225 && g >= 225 && b >= 225 && std::max({ r, g, b }) - std::min({ r, g, b }) <= 8;
    }

    // The editor's main toolbar: a long light strip (the frozen desktop has
    // nothing that light, the loupe's card is far shorter), within the area.
    bool editorToolbarShows(const QRect& area = QRect(0, 0, kDesktopWidth, kDesktopHeight)) const
    {
        const std::vector<quint32> pixels = rootPixels(area);
        if (pixels.empty()) {
            return false;
        }
        for (int y = 0; y < area.height(); ++y) {
            int run = 0;
            for (int x = 0; x < area.width(); ++x) {
                run = isChromeLight(pixels[size_t(y * area.width() + x)]) ? run + 1 : 0;
                if (run >= 600) {
                    return true;
                }
            }
        }
        return false;
    }

    void fake(uint8_t type, uint8_t detail, int x = 0, int y = 0) const
    {
        xcb_test_fake_input(
            server->connection(), type, detail, XCB_CURRENT_TIME, server->root(), int16_t(x), int16_t(y), 0);
    }

    void tap(xcb_keycode_t key) const
    {
        fake(XCB_KEY_PRESS, key);
        fake(XCB_KEY_RELEASE, key);
        server->sync();
    }

    void drag(QPoint from, QPoint to) const
    {
        fake(XCB_MOTION_NOTIFY, 0, from.x(), from.y());
        fake(XCB_BUTTON_PRESS, 1);
        const QPoint middle = (from + to) / 2;
        fake(XCB_MOTION_NOTIFY, 0, middle.x(), middle.y());
        fake(XCB_MOTION_NOTIFY, 0, to.x(), to.y());
        fake(XCB_BUTTON_RELEASE, 1);
        server->sync();
    }

    // Waits until the overlay shows, then until it has claimed the keyboard,
    // when it also takes the pointer. Triggers are typed once: the double tap
    // comes on a connection of its own and a hot key is handled on a later
    // pass, so a busy program may act on a second one after keys typed later,
    // even after the session those keys ended, and start another.
    bool overlayShowsWithKeyboard(std::optional<QRect> panel = {}) const
    {
        return TestSupport::waitUntil([&] { return panel ? overlayShowsAt(*panel) : overlayShows(); }, 30000)
            && TestSupport::waitUntil([&] { return overlayHasKeyboardFocus(); });
    }

    // The program makes its overlay panels, unmapped, as it starts, just
    // before it listens for the double tap, and before it reads any input:
    // a double tap from then on is heard. After a change of monitors it
    // makes a panel for a new monitor.
    bool waitForPanelAt(std::optional<QRect> place = {}) const
    {
        return TestSupport::waitUntil(
            [&] {
                const std::vector<Panel> made = panels(Mapped::orNot);
                return std::any_of(
                    made.begin(), made.end(), [&](const Panel& panel) { return !place || panel.geometry == *place; });
            },
            60000);
    }

    // Types Ctrl+Shift and the key until the program takes it as its hot
    // key: until it has grabbed the key, the key goes to a window of the
    // test's own that has the keyboard.
    bool hotKeyTaken(xcb_keycode_t key)
    {
        const xcb_window_t witness = server->createWindow(
            QRect(3839, 1079, 1, 1), kDesktopColour, TestSupport::X11TestServer::WindowOptions { true, false, true });
        const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS;
        xcb_change_window_attributes(server->connection(), witness, XCB_CW_EVENT_MASK, &mask);
        return TestSupport::waitUntil(
            [&] {
                xcb_set_input_focus(server->connection(), XCB_INPUT_FOCUS_POINTER_ROOT, witness, XCB_CURRENT_TIME);
                controlShift(key);
                return !received(XCB_KEY_PRESS, witness, key);
            },
            60000);
    }

    // Once the desktop has settled: the window manager moves the focus on a
    // moment after a session's windows went, and another window becoming
    // active between the taps cancels the gesture, as it should.
    void doubleTapControl() const
    {
        EXPECT_TRUE(windowManagerCaughtUp());
        tap(kControl);
        tap(kControl);
    }

    void controlShift(xcb_keycode_t key) const
    {
        fake(XCB_KEY_PRESS, kControl);
        fake(XCB_KEY_PRESS, kShift);
        tap(key);
        fake(XCB_KEY_RELEASE, kShift);
        fake(XCB_KEY_RELEASE, kControl);
        server->sync();
    }

    void screenshotHotKey() const { controlShift(kA); }

    // Whether another client holds this combination: our own grab of it fails.
    bool heldByAnotherClient(xcb_keycode_t key, uint16_t modifiers) const
    {
        xcb_connection_t* c = server->connection();
        TestSupport::XcbReply<xcb_generic_error_t> error(xcb_request_check(
            c, xcb_grab_key_checked(c, 0, server->root(), modifiers, key, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
        if (!error) {
            xcb_ungrab_key(c, key, server->root(), modifiers);
            server->sync();
        }
        return error != nullptr;
    }

    quint32 rootPixel(QPoint at) const
    {
        const std::vector<quint32> pixel = rootPixels(QRect(at, QSize(1, 1)));
        return pixel.empty() ? 0 : pixel.front() & 0xffffff;
    }

    // The selection's frame and handles.
    static constexpr quint32 kSelectionAccent = 0x00d46a;

    static bool isRed(quint32 rgb) { return (rgb >> 16) >= 0xc0 && ((rgb >> 8) & 0xff) < 0x70 && (rgb & 0xff) < 0x70; }

    // A window of another program that reports the button presses it gets.
    xcb_window_t clickTarget(QRect rect)
    {
        const xcb_window_t window
            = server->createWindow(rect, 0x808080, TestSupport::X11TestServer::WindowOptions { true, false, true });
        const uint32_t mask = XCB_EVENT_MASK_BUTTON_PRESS;
        xcb_change_window_attributes(server->connection(), window, XCB_CW_EVENT_MASK, &mask);
        server->sync();
        return window;
    }

    // Whether a press of the key or button came to the window since the last look.
    bool received(uint8_t type, xcb_window_t window, uint8_t detail) const
    {
        bool pressed = false;
        while (auto* event = xcb_poll_for_event(server->connection())) {
            const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
            if ((event->response_type & 0x7f) == type && press->event == window && press->detail == detail) {
                pressed = true;
            }
            std::free(event);
        }
        return pressed;
    }

    // Selects, waits for the editor over the frozen capture.
    void selectAndWaitForEditor(QRect selection) const
    {
        drag(selection.topLeft(), selection.bottomRight() + QPoint(1, 1));
        ASSERT_TRUE(TestSupport::waitUntil([&] { return editorToolbarShows(); }));
    }

    // Return, once the overlay has the keyboard: the copied edit, once one of
    // that size is on the clipboard (an empty image when none comes).
    QImage confirmedWithReturn(QSize size) const
    {
        EXPECT_TRUE(TestSupport::waitUntil([&] { return overlayHasKeyboardFocus(); }));
        tap(kReturn);
        TestSupport::waitUntil([&] { return QImage::fromData(clipboardPng(), "PNG").size() == size; });
        return QImage::fromData(clipboardPng(), "PNG");
    }

    QStringList historyFiles() const
    {
        return historyFolder.entryList({ QStringLiteral("*.png") }, QDir::Files, QDir::Name);
    }

    static QByteArray clipboardPng()
    {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data && data->hasFormat(QStringLiteral("image/png")) ? data->data(QStringLiteral("image/png"))
                                                                    : QByteArray();
    }

    // Another program copies (text when no type is given): xclip owns the
    // clipboard until the next copy.
    void copyWithXclip(const QByteArray& bytes, const QString& type = {})
    {
        QStringList arguments { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-quiet") };
        if (!type.isEmpty()) {
            arguments << QStringLiteral("-t") << type;
        }
        auto xclip = std::make_unique<QProcess>();
        xclip->start(QStringLiteral("xclip"), arguments);
        ASSERT_TRUE(xclip->waitForStarted(10000));
        xclip->write(bytes);
        xclip->closeWriteChannel();
        // It owns the selection once it has read its input.
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            return data && (type.isEmpty() ? data->text().toUtf8() == bytes : data->data(type) == bytes);
        }));
        copiers.push_back(std::move(xclip));
    }

    QString writePng(const QString& name, QSize size, QRgb colour) const
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = home.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    static QByteArray pngBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Pixels of the colour on the whole desktop.
    int pixelsOnScreen(quint32 rgb) const
    {
        const std::vector<quint32> pixels = desktopPixels();
        return int(std::count_if(pixels.begin(), pixels.end(), [rgb](quint32 p) { return (p & 0xffffff) == rgb; }));
    }

    // The editor is open over the image of that colour (its selection frame
    // and handles cover the edge).
    bool editorShowsImage(quint32 rgb, QSize size) const
    {
        return overlayShows() && editorToolbarShows() && pixelsOnScreen(rgb) >= size.width() * size.height() * 95 / 100;
    }

    // A toast of the program: a small window that passes the window manager by.
    bool toastShows() const
    {
        return !programWindows(Mapped::only, [](QSize size) {
            return size.width() < 1000 && size.height() < 300;
        }).empty();
    }

    struct ClientWindow {
        xcb_window_t window;
        QRect frame;
    };

    // The program's windows that the window manager lists, as they stand,
    // in root coordinates.
    std::vector<ClientWindow> programClients() const
    {
        std::vector<ClientWindow> clients;
        xcb_connection_t* c = server->connection();
        TestSupport::XcbReply<xcb_get_property_reply_t> list(xcb_get_property_reply(c,
            xcb_get_property(c, 0, server->root(), server->atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 1024),
            nullptr));
        if (!list) {
            return clients;
        }
        const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
        for (int i = 0; i < xcb_get_property_value_length(list.get()) / 4; ++i) {
            TestSupport::XcbReply<xcb_get_property_reply_t> pid(xcb_get_property_reply(
                c, xcb_get_property(c, 0, windows[i], server->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr));
            TestSupport::XcbReply<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(c, xcb_get_geometry(c, windows[i]), nullptr));
            TestSupport::XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
                c, xcb_translate_coordinates(c, windows[i], server->root(), 0, 0), nullptr));
            if (pid && geometry && origin && isViewable(windows[i]) && xcb_get_property_value_length(pid.get()) == 4
                && *static_cast<const quint32*>(xcb_get_property_value(pid.get())) == quint32(program.processId())) {
                clients.push_back(
                    { windows[i], QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height) });
            }
        }
        return clients;
    }

    std::vector<QRect> programClientWindows() const
    {
        std::vector<QRect> frames;
        for (const ClientWindow& client : programClients()) {
            frames.push_back(client.frame);
        }
        return frames;
    }

    // A figure of the program's /proc status (VmRSS, VmHWM, …) in MiB.
    double programMemoryMiB(const char* field) const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(program.processId()));
        if (!status.open(QIODevice::ReadOnly)) {
            return 0;
        }
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith(QByteArray(field) + ':')) {
                return line.mid(int(std::strlen(field)) + 1).trimmed().split(' ').first().toDouble() / 1024;
            }
        }
        return 0;
    }

    QStringList historyEntries(const QString& extension) const
    {
        return historyFolder.entryList({ QStringLiteral("*.") + extension }, QDir::Files, QDir::Name);
    }

    QTemporaryDir home;
    TestSupport::PrivateSessionBus bus;
    QProcess program;
    QDir historyFolder;
    std::vector<std::unique_ptr<QProcess>> copiers;
};

TEST_F(CaptureRoadX11, DoubleTapSelectDrawConfirmCopiesAndKeepsTheImageThenEscapeCancelsAndTheNextCaptureWorks)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    // Double tap of Ctrl, drag, rectangle, Return.
    doubleTapControl();
    ASSERT_TRUE(overlayShowsWithKeyboard());
    const QRect selection(300, 300, 400, 300);
    ASSERT_NO_FATAL_FAILURE(selectAndWaitForEditor(selection));
    tap(kR);
    drag(QPoint(380, 360), QPoint(520, 480));
    tap(kReturn);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !clipboardPng().isEmpty(); }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !overlayShows(); }));
    const QByteArray copied = clipboardPng();
    const QImage image = QImage::fromData(copied, "PNG");
    ASSERT_EQ(image.size(), selection.size());
    // The frozen desktop with the drawn rectangle on it, and nothing of ours.
    EXPECT_EQ(image.pixel(10, 10) & 0xffffff, kDesktopColour);
    EXPECT_EQ(image.pixel(150, 120) & 0xffffff, kDesktopColour);
    EXPECT_NE(image.pixel(80, 110) & 0xffffff, kDesktopColour) << "no rectangle edge at its left side";

    ASSERT_TRUE(TestSupport::waitUntil([&] { return historyFiles().size() == 1; }));
    QFile entry(historyFolder.filePath(historyFiles().first()));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_EQ(entry.readAll(), copied);

    // Escape: nothing is copied or kept.
    doubleTapControl();
    ASSERT_TRUE(overlayShowsWithKeyboard());
    ASSERT_NO_FATAL_FAILURE(selectAndWaitForEditor(QRect(600, 200, 250, 250)));
    tap(kEscape);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !overlayShows(); }));
    EXPECT_EQ(clipboardPng(), copied);
    EXPECT_EQ(historyFiles().size(), 1);

    // And the next capture after both works the same.
    doubleTapControl();
    ASSERT_TRUE(overlayShowsWithKeyboard());
    const QRect second(100, 500, 200, 120);
    ASSERT_NO_FATAL_FAILURE(selectAndWaitForEditor(second));
    tap(kReturn);
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return QImage::fromData(clipboardPng(), "PNG").size() == second.size(); }));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return historyFiles().size() == 2; }));
    EXPECT_EQ(program.state(), QProcess::Running);
}

TEST_F(CaptureRoadX11, TheScreenshotHotKeyOpensTheEditorAndReturnCopies)
{
    ASSERT_NO_FATAL_FAILURE(launch(kScreenshotKey));
    ASSERT_TRUE(hotKeyTaken(kA));
    ASSERT_TRUE(overlayShowsWithKeyboard());
    const QRect selection(500, 400, 320, 180);
    ASSERT_NO_FATAL_FAILURE(selectAndWaitForEditor(selection));
    tap(kReturn);
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return QImage::fromData(clipboardPng(), "PNG").size() == selection.size(); }));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return historyFiles().size() == 1; }));
}

TEST_F(CaptureRoadX11, AMonitorChangeCancelsASelectionButLeavesAnEditorOpen)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    doubleTapControl();
    ASSERT_TRUE(overlayShowsWithKeyboard());
    ASSERT_TRUE(server->setUpTwoMonitors());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !overlayShows(); }));
    ASSERT_TRUE(TestSupport::waitUntil([] { return QGuiApplication::screens().size() == 2; }));
    // A session begun before the program saw the change would be cancelled
    // by it; the left monitor is the last to come.
    ASSERT_TRUE(waitForPanelAt(QRect(0, 0, 1920, 1080)));

    // The pointer on the left monitor: its panel takes the keyboard first.
    fake(XCB_MOTION_NOTIFY, 0, 900, 500);
    doubleTapControl();
    ASSERT_TRUE(overlayShowsWithKeyboard(QRect(1920, 0, 1920, 1080)));
    const QRect selection(2200, 300, 300, 200);
    ASSERT_NO_FATAL_FAILURE(selectAndWaitForEditor(selection));
    // The left monitor goes away; the change has reached the desktop's
    // clients once it reached ours.
    xcb_randr_delete_monitor(server->connection(), server->root(), server->atom("VistelLeft"));
    server->sync();
    ASSERT_TRUE(TestSupport::waitUntil([] { return QGuiApplication::screens().size() == 1; }));
    // The editor stays with its toolbars, and its edit still confirms: the
    // primary monitor's own picture, counted from its top left.
    EXPECT_TRUE(overlayShows());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return editorToolbarShows(); }));
    // The window manager moves the keyboard away as the monitor goes; the
    // editor's panel takes it back.
    const QImage image = confirmedWithReturn(selection.size());
    ASSERT_EQ(image.size(), selection.size());
    EXPECT_EQ(image.pixel(10, 10) & 0xffffff, kDesktopColour);
    EXPECT_EQ(image.pixel(290, 190) & 0xffffff, kDesktopColour);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !overlayShows(); }));
}

TEST_F(CaptureRoadX11, AnEditorWhoseMonitorGoesAwayComesOntoTheNearestOneAndStillConfirms)
{
    // Three monitors side by side, the primary (with the output) in the middle.
    const QRect left(0, 0, 1280, 1080);
    const QRect middle(1280, 0, 1280, 1080);
    const QRect right(2560, 0, 1280, 1080);
    ASSERT_TRUE(server->setMonitor("VistelPrimary", true, middle, server->firstOutput()));
    ASSERT_TRUE(server->setMonitor("VistelLeft", false, left));
    ASSERT_TRUE(server->setMonitor("VistelRight", false, right));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return TestSupport::qtScreensAreTheMonitors(*server); }));
    constexpr quint32 kMagenta = 0xff00ff;
    server->createWindow(
        QRect(2600, 100, 1200, 800), kMagenta, TestSupport::X11TestServer::WindowOptions { true, false, true });
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(waitForPanelAt(right));

    fake(XCB_MOTION_NOTIFY, 0, 3000, 500);
    doubleTapControl();
    ASSERT_TRUE(overlayShowsWithKeyboard(right));
    const QRect selection(2800, 300, 400, 260);
    ASSERT_NO_FATAL_FAILURE(selectAndWaitForEditor(selection));
    tap(kR);
    drag(QPoint(2850, 350), QPoint(3000, 450));

    // The right monitor goes away and the screen shrinks to the other two.
    xcb_randr_delete_monitor(server->connection(), server->root(), server->atom("VistelRight"));
    ASSERT_TRUE(server->setScreenSize(QSize(2560, 1080)));
    ASSERT_TRUE(TestSupport::waitUntil([] { return QGuiApplication::screens().size() == 2; }));

    // The editor comes onto the monitor beside it, toolbar and all, and takes
    // the keyboard back.
    // (The panel covers the desktop window's light title bar there.)
    EXPECT_TRUE(TestSupport::waitUntil([&] { return overlayShowsAt(middle) && editorToolbarShows(middle); }))
        << describe(overlayPanelFrames());
    TestSupport::keepRootScreenshot(QStringLiteral("app-editor-after-its-monitor-went"));
    // Its edit confirms as before: the capture of the monitor that went, with
    // the rectangle drawn on it.
    const QImage image = confirmedWithReturn(selection.size());
    ASSERT_EQ(image.size(), selection.size());
    EXPECT_EQ(image.pixel(10, 10) & 0xffffff, kMagenta);
    EXPECT_EQ(image.pixel(390, 250) & 0xffffff, kMagenta);
    EXPECT_EQ(image.pixel(120, 100) & 0xffffff, kMagenta) << "inside the rectangle";
    EXPECT_NE(image.pixel(50, 100) & 0xffffff, kMagenta) << "no rectangle edge at its left side";
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !overlayShows(); }));
}

TEST_F(CaptureRoadX11, PinsOfAMonitorThatGoesAwayComeWholeOntoAnotherAndTheOthersStayPut)
{
    ASSERT_TRUE(server->setUpTwoMonitors());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return TestSupport::qtScreensAreTheMonitors(*server); }));
    const QRect left(0, 0, 1920, 1080);
    const QRect primary(1920, 0, 1920, 1080);
    ASSERT_NO_FATAL_FAILURE(launch(kTextPinKey));
    ASSERT_TRUE(waitForPanelAt(left));
    ASSERT_NO_FATAL_FAILURE(copyWithXclip("a pin on each monitor"));
    // A text pin comes in the middle of the monitor under the pointer.
    fake(XCB_MOTION_NOTIFY, 0, 900, 500);
    ASSERT_TRUE(hotKeyTaken(kT));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return programClientWindows().size() == 1; }, 30000));
    fake(XCB_MOTION_NOTIFY, 0, 2800, 500);
    controlShift(kT);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return programClientWindows().size() == 2; }, 30000));
    const auto pinOn = [&](const QRect& monitor) -> std::optional<QRect> {
        for (const QRect& pin : programClientWindows()) {
            if (monitor.contains(pin.center())) {
                return pin;
            }
        }
        return std::nullopt;
    };
    const std::optional<QRect> created = pinOn(primary);
    ASSERT_TRUE(created && pinOn(left));
    // The user moves the primary's pin elsewhere on it (the window manager
    // carries out the move).
    for (const ClientWindow& client : programClients()) {
        if (client.frame == *created) {
            const uint32_t to[] = { uint32_t(created->x() + 200), uint32_t(created->y() + 160) };
            xcb_configure_window(server->connection(), client.window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, to);
            server->sync();
        }
    }
    const QRect onPrimary = created->translated(200, 160);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pinOn(primary) == onPrimary; }))
        << describe(programClientWindows());

    // The left monitor goes away: its pin comes whole onto the primary, whose
    // own pin stays where it was.
    xcb_randr_delete_monitor(server->connection(), server->root(), server->atom("VistelLeft"));
    server->sync();
    ASSERT_TRUE(TestSupport::waitUntil([] { return QGuiApplication::screens().size() == 1; }));
    const auto allWithin = [&](const QRect& monitor) {
        const std::vector<QRect> pins = programClientWindows();
        return pins.size() == 2
            && std::all_of(pins.begin(), pins.end(), [&](const QRect& pin) { return monitor.contains(pin); });
    };
    EXPECT_TRUE(TestSupport::waitUntil([&] { return allWithin(primary); })) << describe(programClientWindows());
    const std::vector<QRect> pins = programClientWindows();
    EXPECT_NE(std::find(pins.begin(), pins.end(), onPrimary), pins.end()) << "the primary's own pin moved";

    // Undocked: the primary moves to the left and the screen shrinks to it.
    xcb_randr_delete_monitor(server->connection(), server->root(), server->atom("VistelPrimary"));
    ASSERT_TRUE(server->setMonitor("VistelPrimary", true, left, server->firstOutput()));
    ASSERT_TRUE(server->setScreenSize(QSize(1920, 1080)));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return TestSupport::qtScreensAreTheMonitors(*server); }));
    // (Where on it depends on who moves first: the window manager keeps a
    // strip of each pin in view, and a pin seen there has lost its place.)
    EXPECT_TRUE(TestSupport::waitUntil([&] { return allWithin(left); })) << describe(programClientWindows());
    TestSupport::keepRootScreenshot(QStringLiteral("app-pins-after-undocking"));
}

TEST_F(CaptureRoadX11, WhileRecordingOnlyTheScreenshotKeyIsHeldItStopsAndClicksPassTheBorder)
{
    const QString folder = home.filePath(QStringLiteral("rec"));
    ASSERT_NO_FATAL_FAILURE(launch(kScreenshotKey + kRecordAndPinKeys + R"("recordingSaveDirectory": {"string": ")"
        + folder.toUtf8() + R"("}, "recordingSavePreference": {"string": "mp4"},
        "recordingSystemAudioEnabled": {"bool": false}, "recordingMicrophoneEnabled": {"bool": false},)"));
    // A window of another program lies under the left edge of the area.
    const QRect area(400, 300, 400, 300);
    const xcb_window_t target = clickTarget(QRect(area.x() - 40, area.y() + 100, 80, 80));
    ASSERT_TRUE(hotKeyTaken(kR));
    ASSERT_TRUE(overlayShowsWithKeyboard());
    EXPECT_TRUE(heldByAnotherClient(kP, kControlShift));
    drag(area.topLeft(), area.bottomRight() + QPoint(1, 1));

    // Recording: the red ring runs 1 to 4 pixels outside the area.
    const QPoint ring(area.x() - 3, area.y() + 140);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return isRed(rootPixel(ring)); }));
    EXPECT_TRUE(heldByAnotherClient(kA, kControlShift)) << "the screenshot key stops the recording";
    EXPECT_FALSE(heldByAnotherClient(kR, kControlShift));
    EXPECT_FALSE(heldByAnotherClient(kP, kControlShift));

    // A click on the ring reaches the window under it.
    received(XCB_BUTTON_PRESS, target, 1);
    fake(XCB_MOTION_NOTIFY, 0, ring.x(), ring.y());
    fake(XCB_BUTTON_PRESS, 1);
    fake(XCB_BUTTON_RELEASE, 1);
    server->sync();
    EXPECT_TRUE(TestSupport::waitUntil([&] { return received(XCB_BUTTON_PRESS, target, 1); }));
    EXPECT_TRUE(isRed(rootPixel(ring)));

    screenshotHotKey();
    const QDir recordings(folder);
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return !recordings.entryList({ QStringLiteral("vistel-rec-*.mp4") }, QDir::Files).isEmpty(); }, 30000));
    EXPECT_FALSE(isRed(rootPixel(ring)));
    // The normal set is back once the recording was handed on.
    EXPECT_TRUE(heldByAnotherClient(kR, kControlShift));
    EXPECT_TRUE(heldByAnotherClient(kP, kControlShift));
    EXPECT_FALSE(overlayShows());
}

// One X screen split into monitors side by side, as most multi-monitor
// desktops are: what is selected or recorded stays on the monitor it began
// on, and nothing of ours stays on a monitor that went away.
class SeveralMonitorsRoadX11 : public CaptureRoadX11 {
protected:
    // Monitors from left to right; the primary (the last unless said) has
    // the output, and the others none, so that none comes back as the
    // output's own when one is removed.
    void splitInto(const std::vector<QRect>& monitors, std::optional<size_t> primaryIndex = std::nullopt)
    {
        for (size_t i = 0; i < monitors.size(); ++i) {
            const bool primary = i == primaryIndex.value_or(monitors.size() - 1);
            ASSERT_TRUE(server->setMonitor(
                monitorName(i).constData(), primary, monitors[i], primary ? server->firstOutput() : 0));
        }
        ASSERT_TRUE(TestSupport::waitUntil([&] { return TestSupport::qtScreensAreTheMonitors(*server); }));
    }
    static QByteArray monitorName(size_t index) { return "VistelMonitor" + QByteArray::number(int(index)); }

    // A field of one colour that passes the window manager by.
    void field(const QRect& rect, quint32 rgb)
    {
        server->createWindow(rect, rgb, TestSupport::X11TestServer::WindowOptions { true, false, true });
        server->sync();
    }

    // The monitor goes, as an unplugged one does; the program has heard of
    // it once this program's own screens show it.
    void unplug(size_t index, int monitorsLeft)
    {
        xcb_randr_delete_monitor(server->connection(), server->root(), server->atom(monitorName(index).constData()));
        server->sync();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return QGuiApplication::screens().size() == monitorsLeft; }));
    }

    // Recordings go to a folder of the home as MP4 without sound;
    // Ctrl+Shift+R records, Ctrl+Shift+A stops.
    void launchToRecord()
    {
        launch(kScreenshotKey + kRecordAndPinKeys + R"("recordingSaveDirectory": {"string": ")"
            + recordingFolder().toUtf8() + R"("}, "recordingSavePreference": {"string": "mp4"},
            "recordingSystemAudioEnabled": {"bool": false}, "recordingMicrophoneEnabled": {"bool": false},)");
    }
    QString recordingFolder() const { return home.filePath(QStringLiteral("rec")); }
    QStringList savedRecordings() const
    {
        return QDir(recordingFolder()).entryList({ QStringLiteral("vistel-rec-*.mp4") }, QDir::Files);
    }
    QString savedRecording() const
    {
        const QStringList saved = savedRecordings();
        return saved.size() == 1 ? QDir(recordingFolder()).filePath(saved.front()) : QString();
    }
    // Bytes of the recording being written; -1 while none is.
    qint64 recordingBytes() const
    {
        const QFileInfoList files = QDir(home.filePath(QStringLiteral("cache/vistel/recordings")))
                                        .entryInfoList({ QStringLiteral("vistel-recording-*.mp4") }, QDir::Files);
        return files.size() == 1 ? files.front().size() : -1;
    }

    // The record hot key with the pointer on a monitor, a drag, and the
    // recording's file, with the red ring around the area (1 to 4 pixels
    // outside it) where the monitor shows one.
    void recordDrag(const QRect& monitor, QPoint from, QPoint to, std::optional<QPoint> ring)
    {
        const QPoint pointer = monitor.center();
        fake(XCB_MOTION_NOTIFY, 0, pointer.x(), pointer.y());
        ASSERT_TRUE(hotKeyTaken(kR));
        ASSERT_TRUE(overlayShowsWithKeyboard(monitor));
        drag(from, to);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return recordingBytes() > 0; }));
        if (ring) {
            ASSERT_TRUE(TestSupport::waitUntil([&] { return isRed(rootPixel(*ring)); }));
        }
    }

    // The recording's control bar, where it is.
    std::optional<QRect> bar() const
    {
        const std::vector<Panel> bars = programWindows(Mapped::only, [](QSize size) { return size == QSize(216, 32); });
        return bars.empty() ? std::nullopt : std::optional<QRect>(bars.front().geometry);
    }

    static constexpr QRect kLeft { 0, 0, 1920, 1080 };
    static constexpr QRect kOthers[] = { { 1920, 0, 960, 1080 }, { 2880, 0, 960, 1080 } };

    // Three monitors, the left one the primary and recorded whole; its bar
    // goes to one of the others (barMonitor), where the user drags it.
    void recordTheLeftOfThreeWithTheBarMoved()
    {
        ASSERT_NO_FATAL_FAILURE(splitInto({ kLeft, kOthers[0], kOthers[1] }, 0));
        ASSERT_NO_FATAL_FAILURE(launchToRecord());
        ASSERT_TRUE(waitForPanelAt(kLeft));
        ASSERT_NO_FATAL_FAILURE(recordDrag(kLeft, kLeft.topLeft(), kLeft.bottomRight() + QPoint(1, 1), std::nullopt));
        std::optional<QRect> placed;
        ASSERT_TRUE(TestSupport::waitUntil([&] { return (placed = bar()).has_value(); }));
        barMonitor = kOthers[0].contains(*placed) ? 0 : 1;
        ASSERT_TRUE(kOthers[barMonitor].contains(*placed)) << placed->x() << "," << placed->y();
        // By its handle, the right end, into the middle of its monitor.
        const QPoint moved = kOthers[barMonitor].center();
        drag(placed->topLeft() + QPoint(200, 16), moved);
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            placed = bar();
            return placed && placed->contains(moved);
        }));
    }
    size_t barMonitor = 0;

    // Frames of the video whose pixels are not all the colour (an encoder's
    // rounding aside), with the number of frames; none when it cannot be read.
    struct FrameCheck {
        int frames = 0;
        int foreign = 0;
        QSize size;
    };
    static std::optional<FrameCheck> framesOfColour(const QString& path, quint32 rgb)
    {
        FFmpegVideoFrameReader reader;
        const auto track = reader.open(path);
        if (!track) {
            return std::nullopt;
        }
        FrameCheck check;
        check.size = QSize(track->width, track->height);
        const QColor colour = QColor::fromRgb(rgb);
        while (reader.nextFrame()) {
            const QImage image = reader.currentImage();
            bool plain = !image.isNull();
            for (int y = 0; plain && y < image.height(); ++y) {
                for (int x = 0; plain && x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    plain = std::abs(c.red() - colour.red()) <= 12 && std::abs(c.green() - colour.green()) <= 12
                        && std::abs(c.blue() - colour.blue()) <= 12;
                }
            }
            check.foreign += plain ? 0 : 1;
            ++check.frames;
        }
        return check;
    }
};

// A drag from the left monitor into the right one: the selection, its frame
// and size, the editor and the copy end at the seam.
TEST_F(SeveralMonitorsRoadX11, ADragAcrossTheSeamStopsAtTheMonitorsEdge)
{
    ASSERT_NO_FATAL_FAILURE(splitInto({ QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080) }));
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(waitForPanelAt(QRect(0, 0, 1920, 1080)));
    constexpr quint32 kLeftField = 0x2050c0;
    field(QRect(1700, 250, 220, 300), kLeftField);
    field(QRect(1920, 250, 300, 300), 0xc0a020);
    fake(XCB_MOTION_NOTIFY, 0, 900, 500);
    doubleTapControl();
    ASSERT_TRUE(overlayShowsWithKeyboard(QRect(0, 0, 1920, 1080)));
    drag(QPoint(1800, 300), QPoint(2100, 500));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return editorToolbarShows(); }));
    // The frame's right edge, with its handles, lies on the seam: the left
    // half of the middle handle shows at the monitor's edge.
    const QPoint handle(1918, 400);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return rootPixel(handle) == kSelectionAccent; }))
        << std::hex << rootPixel(handle);

    // The editor resizes from there: the right edge follows the pointer.
    const QPoint newEdge = handle - QPoint(40, 0);
    drag(handle, newEdge);
    tap(kReturn);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !clipboardPng().isEmpty(); }));
    const QImage image = QImage::fromData(clipboardPng(), "PNG");
    ASSERT_EQ(image.size(), QSize(newEdge.x() - 1800, 200));
    const int right = image.width() - 1;
    for (const QPoint at : { QPoint(0, 0), QPoint(right, 0), QPoint(0, 199), QPoint(right, 199) }) {
        EXPECT_EQ(image.pixel(at) & 0xffffff, kLeftField) << at.x() << "," << at.y();
    }
}

// The same drag for a recording: the area is the left monitor's part, and
// the video shows exactly it, without our red ring.
TEST_F(SeveralMonitorsRoadX11, ARecordingDraggedAcrossTheSeamRecordsThePartOnItsMonitor)
{
    const QRect left(0, 0, 1920, 1080);
    ASSERT_NO_FATAL_FAILURE(splitInto({ left, QRect(1920, 0, 1920, 1080) }));
    ASSERT_NO_FATAL_FAILURE(launchToRecord());
    ASSERT_TRUE(waitForPanelAt(left));
    constexpr quint32 kAreaColour = 0x2050c0;
    const QRect area(1700, 300, 220, 200);
    field(area, kAreaColour);
    field(QRect(1920, 300, 300, 200), 0xc0a020);
    ASSERT_NO_FATAL_FAILURE(recordDrag(left, area.topLeft(), QPoint(2100, 500), QPoint(1697, 400)));
    // The pointer goes elsewhere while the area records.
    fake(XCB_MOTION_NOTIFY, 0, 900, 900);
    const qint64 started = recordingBytes();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return recordingBytes() > started; }));
    screenshotHotKey();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !savedRecording().isEmpty(); }));

    const std::optional<FrameCheck> video = framesOfColour(savedRecording(), kAreaColour);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->size, area.size());
    EXPECT_GT(video->frames, 0);
    EXPECT_EQ(video->foreign, 0) << "of " << video->frames << " frames";
}

// The monitor of a recording is unplugged: the recording stops, what it
// recorded is saved, and a notice on the monitor that is left says so.
TEST_F(SeveralMonitorsRoadX11, ARecordingWhoseMonitorGoesAwayStopsAndIsSavedWithANotice)
{
    const QRect left(0, 0, 1920, 1080);
    const QRect right(1920, 0, 1920, 1080);
    ASSERT_NO_FATAL_FAILURE(splitInto({ left, right }));
    ASSERT_NO_FATAL_FAILURE(launchToRecord());
    ASSERT_TRUE(waitForPanelAt(left));
    const QRect area(400, 300, 400, 300);
    const QPoint ring(area.x() - 3, area.y() + 150);
    ASSERT_NO_FATAL_FAILURE(recordDrag(left, area.topLeft(), area.bottomRight() + QPoint(1, 1), ring));
    ASSERT_TRUE(bar());

    ASSERT_NO_FATAL_FAILURE(unplug(0, 1));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !savedRecording().isEmpty(); }))
        << "the recording goes on with nothing to record";
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        const std::vector<Panel> notices
            = programWindows(Mapped::only, [](QSize size) { return size.width() < 1000 && size.height() < 300; });
        return notices.size() == 1 && right.contains(notices.front().geometry);
    })) << "no notice on the monitor that is left";
    EXPECT_FALSE(bar());
    EXPECT_FALSE(isRed(rootPixel(ring)));
    const std::optional<FrameCheck> video = framesOfColour(savedRecording(), kDesktopColour);
    ASSERT_TRUE(video);
    EXPECT_GT(video->frames, 0);
    EXPECT_EQ(recordingBytes(), -1);
}

// Three monitors, the left one recorded whole, its bar on another and moved
// there by the user: when the monitor with the bar goes, the bar comes onto
// the one that is left, and its controls still work.
TEST_F(SeveralMonitorsRoadX11, TheBarOfARecordingComesOffAMonitorThatGoesAway)
{
    ASSERT_NO_FATAL_FAILURE(recordTheLeftOfThreeWithTheBarMoved());
    ASSERT_NO_FATAL_FAILURE(unplug(1 + barMonitor, 2));
    const QRect remaining = kOthers[1 - barMonitor];
    std::optional<QRect> placed;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        placed = bar();
        return placed && remaining.contains(*placed);
    })) << "the bar stays where no monitor shows it";
    // The recording went on, and the bar's stop button ends it.
    const qint64 bytes = recordingBytes();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return recordingBytes() > bytes; }));
    const QPoint stop = placed->topLeft() + QPoint(18, 16);
    fake(XCB_MOTION_NOTIFY, 0, stop.x(), stop.y());
    fake(XCB_BUTTON_PRESS, 1);
    fake(XCB_BUTTON_RELEASE, 1);
    server->sync();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !savedRecording().isEmpty(); }, 60000));
    EXPECT_FALSE(bar());
}

// Both other monitors go: no monitor has room for the bar beside the
// recorded one, and the recording goes on with its stop key.
TEST_F(SeveralMonitorsRoadX11, WithNoMonitorLeftForItsBarARecordingGoesOnWithItsStopKey)
{
    ASSERT_NO_FATAL_FAILURE(recordTheLeftOfThreeWithTheBarMoved());
    ASSERT_NO_FATAL_FAILURE(unplug(1 + barMonitor, 2));
    ASSERT_NO_FATAL_FAILURE(unplug(2 - barMonitor, 1));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !bar(); })) << "the bar stays where no monitor shows it";
    const qint64 bytes = recordingBytes();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return recordingBytes() > bytes; })) << "the recording ended";
    screenshotHotKey();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !savedRecording().isEmpty(); }, 60000));
}

TEST_F(CaptureRoadX11, TheEditKeysOpenTheCopiedImageOrTheFirstCopiedImageFileAndSayWhenThereIsNone)
{
    ASSERT_NO_FATAL_FAILURE(launch(kEditKeys));
    const QSize size(320, 200);
    constexpr quint32 kMagenta = 0xff00ff;
    ASSERT_NO_FATAL_FAILURE(
        copyWithXclip(pngBytes(writePng(QStringLiteral("copied.png"), size, kMagenta)), QStringLiteral("image/png")));
    ASSERT_TRUE(hotKeyTaken(kE));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return editorShowsImage(kMagenta, size); }, 30000));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return overlayHasKeyboardFocus(); }));
    tap(kEscape);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !overlayShows(); }));

    // Text on the clipboard: the toast, no editor.
    ASSERT_NO_FATAL_FAILURE(copyWithXclip("no picture here"));
    controlShift(kE);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return toastShows(); }));
    EXPECT_FALSE(overlayShows());

    // A copied file list stands for the file manager's selection: its first
    // image opens, from a private copy.
    constexpr quint32 kCyan = 0x00ffff;
    const QString notes = home.filePath(QStringLiteral("notes.txt"));
    QFile text(notes);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly) && text.write("words") == 5);
    text.close();
    const QString first = writePng(QStringLiteral("first.png"), QSize(240, 160), kCyan);
    const QString second = writePng(QStringLiteral("second.png"), QSize(200, 200), kMagenta);
    ASSERT_NO_FATAL_FAILURE(copyWithXclip(QUrl::fromLocalFile(notes).toEncoded() + "\r\n"
            + QUrl::fromLocalFile(first).toEncoded() + "\r\n" + QUrl::fromLocalFile(second).toEncoded() + "\r\n",
        QStringLiteral("text/uri-list")));
    ASSERT_TRUE(hotKeyTaken(kF));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return editorShowsImage(kCyan, QSize(240, 160)); }, 30000));
    EXPECT_LT(pixelsOnScreen(kMagenta), 200 * 200) << "only the first image opens";
    EXPECT_EQ(program.state(), QProcess::Running);
}

// A log file of 300 MB copied by another program and pinned as text: the
// program answers with a card of the text's start, takes no more than that
// from the copying program, and its memory hardly grows.
TEST_F(CaptureRoadX11, AHugeCopiedTextIsPinnedAsItsStartWithoutTakingTheWhole)
{
    ASSERT_NO_FATAL_FAILURE(launch(kTextPinKey));
    const QString path = home.filePath(QStringLiteral("log.txt"));
    {
        QFile log(path);
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        const QByteArray lines
            = QByteArray("2024-05-01 12:00:00.123 INFO worker[17] request served in 12 ms\n").repeated(16 * 1024);
        while (log.size() < 300 * 1000 * 1000) {
            ASSERT_EQ(log.write(lines), lines.size());
        }
    }
    auto xclip = std::make_unique<QProcess>();
    xclip->start(QStringLiteral("xclip"), { "-selection", "clipboard", "-quiet", "-i", path });
    ASSERT_TRUE(xclip->waitForStarted(10000));
    // Asked for its types only: the text itself stays where it is.
    ASSERT_TRUE(TestSupport::waitUntil(
        [] {
            return !QGuiApplication::clipboard()->ownsClipboard()
                && QGuiApplication::clipboard()->mimeData()->formats().contains(QStringLiteral("text/plain"));
        },
        30000));
    copiers.push_back(std::move(xclip));
    ASSERT_TRUE(programClientWindows().empty());

    const double before = programMemoryMiB("VmRSS");
    QFile peak(QStringLiteral("/proc/%1/clear_refs").arg(program.processId()));
    ASSERT_TRUE(peak.open(QIODevice::WriteOnly) && peak.write("5") == 1);
    peak.close();
    ASSERT_TRUE(hotKeyTaken(kT));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !programClientWindows().empty(); }, 30000));
    const std::vector<QRect> pins = programClientWindows();
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_LE(pins.front().width(), 560);
    const double grownMiB = programMemoryMiB("VmHWM") - before;
    RecordProperty("pinPeakGrowthMiB", int(grownMiB));
    EXPECT_LT(grownMiB, 150);
    TestSupport::keepRootScreenshot(QStringLiteral("app-huge-text-pin"));
    EXPECT_EQ(program.state(), QProcess::Running);
}

TEST_F(CaptureRoadX11, CopiesOfOtherProgramsReachTheHistoryAsTextColourAndFileListWhenKeptOnly)
{
    ASSERT_NO_FATAL_FAILURE(launch(R"("clipboardTextCacheEnabled": {"bool": true},)"));
    QElapsedTimer sinceCopy;
    sinceCopy.start();
    ASSERT_NO_FATAL_FAILURE(copyWithXclip("copied words"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return historyEntries(QStringLiteral("txt")).size() == 1; }));
    RecordProperty("textToHistoryMs", int(sinceCopy.elapsed()));
    QFile entry(historyFolder.filePath(historyEntries(QStringLiteral("txt")).first()));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_EQ(entry.readAll(), "copied words");

    ASSERT_NO_FATAL_FAILURE(copyWithXclip("#1E90FF"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return historyEntries(QStringLiteral("color")).size() == 1; }));
    EXPECT_EQ(historyEntries(QStringLiteral("txt")).size(), 1) << "a colour code is not kept as text";

    const QString shot = writePng(QStringLiteral("shot.png"), QSize(8, 8), 0x123456);
    ASSERT_NO_FATAL_FAILURE(
        copyWithXclip(QUrl::fromLocalFile(shot).toEncoded() + "\r\n", QStringLiteral("text/uri-list")));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return historyEntries(QStringLiteral("fileref")).size() == 1; }));
    EXPECT_EQ(historyEntries(QStringLiteral("txt")).size(), 1) << "the names of copied files are not kept as text";
}

TEST_F(CaptureRoadX11, WithCopiedTextNotKeptNothingIsWritten)
{
    ASSERT_NO_FATAL_FAILURE(launch(R"("clipboardTextCacheEnabled": {"bool": false},)"));
    ASSERT_NO_FATAL_FAILURE(copyWithXclip("copied words"));
    ASSERT_NO_FATAL_FAILURE(copyWithXclip("#1E90FF"));
    // Several polling rounds of the monitor, were it running.
    EXPECT_FALSE(TestSupport::waitUntil(
        [&] { return historyFolder.exists() && !historyFolder.entryList(QDir::Files).isEmpty(); }, 3000));
}

// Our own windows stay out of what the program grabs. A list in the middle
// of the screen, where toasts stand, is captured while toasts keep coming.
class OwnWindowsOutOfCapturesX11 : public CaptureRoadX11 {
protected:
    static constexpr QRect kListArea { 1720, 340, 400, 400 };

    void TearDown() override
    {
        list.reset();
        CaptureRoadX11::TearDown();
    }

    void showList()
    {
        list = std::make_unique<ScrollingListWindow>(40, kListArea);
        list->show();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return list->windowHandle() && list->windowHandle()->isExposed(); }));
        QCoreApplication::processEvents();
    }

    // As a second launch with the file does. While a capture runs, the
    // program says in a toast in the middle of the screen that it is busy;
    // its answer comes once it has.
    QDBusPendingCall openInTheProgram(const QString& path)
    {
        if (!caller) {
            caller = bus.connect(QStringLiteral("own-windows-test"));
        }
        QDBusMessage open = QDBusMessage::createMethodCall(QStringLiteral("local.morvek.vistel"),
            QStringLiteral("/local/morvek/vistel"), QStringLiteral("local.morvek.vistel"), QStringLiteral("Open"));
        open << QStringList { path };
        return caller->asyncCall(open);
    }

    // The window manager's active window; 0 when none is.
    xcb_window_t activeWindow() const
    {
        const std::vector<quint32> active = server->property32(server->root(), "_NET_ACTIVE_WINDOW");
        return active.empty() ? 0 : active.front();
    }

    // What the preview beside the list shows: up from the capture's first
    // frame on, empty before.
    std::vector<quint32> scrollPreview() const
    {
        const std::vector<Panel> previews
            = programWindows(Mapped::only, [](QSize size) { return size == QSize(128, 408); });
        return previews.empty() ? std::vector<quint32> {} : rootPixels(previews.front().geometry);
    }

    // The preview once two looks in a row agree (it may still be drawing).
    std::vector<quint32> settledScrollPreview() const
    {
        std::vector<quint32> last;
        std::vector<quint32> now;
        TestSupport::waitUntil([&] {
            last = std::exchange(now, scrollPreview());
            return !now.empty() && now == last;
        });
        return now;
    }

    // Waits, watching, until the preview shows other rows than before: the
    // capture has taken in what the wheel moved, and the user scrolls on.
    bool previewMovedOn(const std::vector<quint32>& before)
    {
        return waitWatching([&] {
            const std::vector<quint32> now = scrollPreview();
            return !now.empty() && now != before;
        });
    }

    // Small windows of the program (toasts, menus, panels) over some of the rectangle.
    bool ownWindowOver(const QRect& area) const
    {
        const std::vector<Panel> small
            = programWindows(Mapped::only, [](QSize size) { return size.width() < 1000 && size.height() < 300; });
        return std::any_of(small.begin(), small.end(), [&](const Panel& w) { return w.geometry.intersects(area); });
    }

    // Waits until the condition holds, watching the list's rectangle the
    // while and, with a file to open, asking the program to open it again
    // whenever it has answered.
    bool waitWatching(const std::function<bool()>& condition, int timeoutMs = 30000)
    {
        return TestSupport::waitUntil(
            [&] {
                if (!fileToOpen.isEmpty()) {
                    if (!pendingOpen) {
                        pendingOpen = openInTheProgram(fileToOpen);
                    } else if (pendingOpen->isFinished()) {
                        ++answeredOpens;
                        pendingOpen.reset();
                    }
                }
                ownWindowSeenOverList = ownWindowSeenOverList || ownWindowOver(kListArea);
                return condition();
            },
            timeoutMs);
    }

    // Waits watching until the program has answered that many more requests
    // to open the file: each made a toast.
    bool toastsWatching(int count)
    {
        const int target = answeredOpens + count;
        return waitWatching([&] { return answeredOpens >= target; });
    }

    void wheelDown() const
    {
        fake(XCB_BUTTON_PRESS, 5);
        fake(XCB_BUTTON_RELEASE, 5);
        server->sync();
    }

    // The editor's item for the scrolling capture: the first icon of the
    // strip beside the selection's right edge.
    std::optional<QPoint> scrollCaptureItem(const QRect& selection) const
    {
        const std::vector<quint32> pixels = desktopPixels();
        if (pixels.empty()) {
            return std::nullopt;
        }
        const auto light = [&](int x, int y) { return isChromeLight(pixels[size_t(y * kDesktopWidth + x)]); };
        // Columns with a tall run of light: the strip.
        int left = -1;
        int right = -1;
        int top = kDesktopHeight;
        for (int x = selection.right() + 2; x < selection.right() + 120; ++x) {
            int run = 0;
            for (int y = 0; y < kDesktopHeight; ++y) {
                run = light(x, y) ? run + 1 : 0;
                if (run == 100) {
                    left = left < 0 ? x : left;
                    right = x;
                    top = std::min(top, y - 99);
                }
            }
        }
        if (left < 0 || right - left < 12) {
            return std::nullopt;
        }
        // Down the middle of the strip to the first icon (rows with ink, more
        // than the strip's edge has) and past it.
        int inkTop = -1;
        for (int y = top; y < kDesktopHeight; ++y) {
            bool plain = true;
            for (int x = left + 4; x <= right - 4; ++x) {
                plain = plain && light(x, y);
            }
            if (!plain && inkTop < 0) {
                inkTop = y;
            } else if (plain && inkTop >= 0) {
                if (y - inkTop >= 6) {
                    return QPoint((left + right) / 2, (inkTop + y) / 2);
                }
                inkTop = -1;
            }
        }
        return std::nullopt;
    }

    // Clicks the item, then the mode in its menu (a key would end the
    // capture as it starts).
    void startScrollCapture(const QRect& selection, bool automatic)
    {
        const std::optional<QPoint> item = scrollCaptureItem(selection);
        ASSERT_TRUE(item);
        click(*item);
        std::vector<Panel> menus;
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                menus = programWindows(Mapped::only,
                    [](QSize size) { return size.width() < 600 && size.height() > 36 && size.height() < 300; });
                return !menus.empty();
            },
            15000))
            << "no menu";
        // Two items, one above the other.
        const QRect menu = menus.front().geometry;
        click(QPoint(menu.center().x(), menu.top() + menu.height() * (automatic ? 1 : 3) / 4));
    }

    void click(QPoint at) const
    {
        fake(XCB_MOTION_NOTIFY, 0, at.x(), at.y());
        fake(XCB_BUTTON_PRESS, 1);
        fake(XCB_BUTTON_RELEASE, 1);
        server->sync();
    }

    std::unique_ptr<ScrollingListWindow> list;
    std::optional<QDBusConnection> caller;
    QString fileToOpen;
    std::optional<QDBusPendingCall> pendingOpen;
    int answeredOpens = 0;
    bool ownWindowSeenOverList = false;
};

// Park an edit of the list, resume it ("Edit resumed" over the selection),
// start a scrolling capture at once, and keep opening an image meanwhile: no
// window of ours is over the list while the capture grabs it, and the long
// screenshot is the list alone.
TEST_F(OwnWindowsOutOfCapturesX11, NoToastIsInAScrollingCapture)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    const QString image = writePng(QStringLiteral("busy.png"), QSize(40, 40), 0xff00ff);
    for (const bool automatic : { false, true }) {
        SCOPED_TRACE(automatic ? "automatic" : "by hand");
        ASSERT_NO_FATAL_FAILURE(showList());
        ASSERT_TRUE(windowManagerCaughtUp());
        const xcb_window_t focusedBefore = activeWindow();
        doubleTapControl();
        ASSERT_TRUE(overlayShowsWithKeyboard());
        ASSERT_NO_FATAL_FAILURE(selectAndWaitForEditor(kListArea));

        // A double click beside the selection parks the edit; the next
        // capture trigger resumes it.
        fake(XCB_MOTION_NOTIFY, 0, 600, 900);
        for (int i = 0; i < 2; ++i) {
            fake(XCB_BUTTON_PRESS, 1);
            fake(XCB_BUTTON_RELEASE, 1);
        }
        server->sync();
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !overlayShows(); }));
        // The program hands the focus back to the window that had it (when
        // none had, the window manager finds one) a moment after its own
        // windows have closed, and a double tap across that hand-over is a tap
        // in each of two windows.
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            const xcb_window_t active = activeWindow();
            return active != 0 && (focusedBefore == 0 || active == focusedBefore);
        })) << "the focus is on "
            << activeWindow() << ", not back on " << focusedBefore;
        // The toast is up for three seconds from the resume, which a busy
        // machine can spend before the editor is drawn: looked for from the
        // tap on, beside the overlay (the parking toast went with it).
        doubleTapControl();
        bool overlaySeen = false;
        bool toastSeen = false;
        ASSERT_TRUE(TestSupport::waitUntil([&] {
            const bool overlay = overlayShows();
            const bool toast = ownWindowOver(kListArea);
            overlaySeen = overlaySeen || overlay;
            toastSeen = toastSeen || toast;
            return overlay && toast;
        })) << "the resumed edit says so over the selection (seen apart: the overlay "
            << overlaySeen << ", a window of ours over the list " << toastSeen << ")";
        ASSERT_TRUE(overlayShowsWithKeyboard());
        ASSERT_TRUE(TestSupport::waitUntil([&] { return editorToolbarShows(); }));
        ASSERT_NO_FATAL_FAILURE(startScrollCapture(kListArea, automatic));

        // The capture runs once the list moves: by itself, or under the wheel,
        // which the user turns once the preview shows the first frame (rows
        // scrolled past before it was taken are not in the capture).
        std::vector<quint32> preview;
        if (!automatic) {
            preview = settledScrollPreview();
            ASSERT_FALSE(preview.empty()) << "no preview";
        }
        const QPoint middle = kListArea.center();
        fake(XCB_MOTION_NOTIFY, 0, middle.x(), middle.y());
        server->sync();
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                if (!automatic) {
                    wheelDown();
                }
                return TestSupport::waitUntil([&] { return list->offset() > 0; }, 500);
            },
            30000));
        ownWindowSeenOverList = false;
        fileToOpen = image;
        if (!automatic) {
            ASSERT_TRUE(previewMovedOn(preview)) << "the preview never showed the first rows scrolled";
            for (int click = 0; click < 4; ++click) {
                ASSERT_TRUE(toastsWatching(2));
                const int offset = list->offset();
                preview = settledScrollPreview();
                wheelDown();
                ASSERT_TRUE(waitWatching([&] { return list->offset() > offset; }));
                ASSERT_TRUE(previewMovedOn(preview)) << "the preview never showed the rows of click " << click;
            }
        } else {
            ASSERT_TRUE(waitWatching([&] { return list->offset() == list->maximumOffset(); }, 60000));
        }
        ASSERT_TRUE(toastsWatching(2));
        fileToOpen.clear();
        EXPECT_FALSE(ownWindowSeenOverList) << "a window of ours was over the list while it was grabbed";

        // Return finishes the capture, takes the whole long screenshot and
        // copies the edit.
        QGuiApplication::clipboard()->clear();
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                tap(kReturn);
                return TestSupport::waitUntil([&] { return !clipboardPng().isEmpty(); }, 2000);
            },
            60000));
        const QImage copied = QImage::fromData(clipboardPng(), "PNG");
        ASSERT_EQ(copied.size(), QSize(kListArea.width(), kListArea.height() + list->offset()));
        EXPECT_EQ(firstDifferentRow(copied, list->fullRendering().copy(0, 0, kListArea.width(), copied.height())),
            std::nullopt);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !overlayShows(); }));
        list.reset();
    }
}

// A toast on screen when the full-screen screenshot key is pressed is not in
// the screenshot.
TEST_F(OwnWindowsOutOfCapturesX11, NoToastIsInAFullScreenScreenshot)
{
    const xcb_keycode_t g = keyAt(0x05);
    ASSERT_NO_FATAL_FAILURE(launch(
        R"("fullScreenScreenshotHotkeyKeyCode": {"int": 5}, "fullScreenScreenshotHotkeyModifiers": {"int": 768},)"));
    // The key is the program's once it opens a screenshot; Escape ends that.
    ASSERT_TRUE(hotKeyTaken(g));
    ASSERT_TRUE(overlayShowsWithKeyboard());
    tap(kEscape);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !overlayShows(); }));
    // Nothing to open: a toast says so, in the middle of the screen.
    const QString notes = home.filePath(QStringLiteral("notes.txt"));
    QFile text(notes);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly) && text.write("words") == 5);
    text.close();
    openInTheProgram(notes);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return ownWindowOver(kListArea); }));
    controlShift(g);
    ASSERT_TRUE(overlayShowsWithKeyboard());
    tap(kReturn);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !clipboardPng().isEmpty(); }));
    const QImage copied = QImage::fromData(clipboardPng(), "PNG");
    ASSERT_EQ(copied.size(), QSize(kDesktopWidth, kDesktopHeight));
    for (int y = kListArea.top(); y <= kListArea.bottom(); ++y) {
        for (int x = kListArea.left(); x <= kListArea.right(); ++x) {
            ASSERT_EQ(copied.pixel(x, y) & 0xffffff, kDesktopColour) << x << "," << y;
        }
    }
}

// History files, older than any new one, each with its name as its content
// (texts that are all alike would be kept once).
void keepHistoryFiles(const QString& historyPath, const QStringList& names)
{
    ASSERT_TRUE(QDir().mkpath(historyPath));
    for (int i = 0; i < names.size(); ++i) {
        QFile file(historyPath + QLatin1Char('/') + names[i]);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(names[i].toUtf8()), names[i].toUtf8().size());
        ASSERT_TRUE(
            file.setFileTime(QDateTime::currentDateTime().addDays(-1).addSecs(i), QFileDevice::FileModificationTime));
    }
}

QStringList numberedNames(const QString& pattern, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names.append(pattern.arg(i, 3, 10, QLatin1Char('0')));
    }
    return names;
}

// Twenty captures kept under a limit of 25.
void keepTwentyCaptures(const QString& historyPath)
{
    keepHistoryFiles(historyPath, numberedNames(QStringLiteral("kept-%1.png"), 20));
}

const QByteArray kLimitOf25 = R"("historyCacheLimit": {"int": 25},)";

// A missing comma, the commonest slip of a hand edit, in a settings file
// that keeps 25 captures: the program starts, tells the user once, keeps the
// file byte for byte through its own writes, and deletes no capture on the
// strength of the default limit of 10.
TEST_F(CaptureRoadX11, ASettingsFileWithASlipAtStartIsKeptToldOnceAndCostsNoCapture)
{
    ASSERT_NO_FATAL_FAILURE(keepTwentyCaptures(home.filePath(QStringLiteral("data/vistel/History"))));
    QByteArray slipped = settingsFile(kLimitOf25);
    slipped.replace("{\"int\": 25},", "{\"int\": 25}");
    ASSERT_NO_FATAL_FAILURE(launchWithSettingsFile(slipped));
    ASSERT_TRUE(
        TestSupport::waitUntil([] { return visibleWindowsNamed(QStringLiteral("^vistel$")).size() == 1; }, 30000));

    // A capture from the keyboard (the program writes its settings then),
    // confirmed by the double tap: the copy key could not be read.
    doubleTapControl();
    ASSERT_TRUE(overlayShowsWithKeyboard());
    ASSERT_NO_FATAL_FAILURE(selectAndWaitForEditor(QRect(300, 300, 200, 150)));
    doubleTapControl();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return historyFiles().size() == 21; }, 30000)) << historyFiles().size();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !overlayShows(); }));
    EXPECT_EQ(historyFiles().size(), 21);
    QFile settings(settingsPath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), slipped);
    EXPECT_EQ(QDir(home.filePath(QStringLiteral("config/vistel")))
                  .entryList({ QStringLiteral("defaults.json*") }, QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("defaults.json") });
    EXPECT_EQ(visibleWindowsNamed(QStringLiteral("^vistel$")).size(), 1) << "told once";
    EXPECT_EQ(program.state(), QProcess::Running);
}

// The same slip made while the program runs: every setting it had keeps
// working (Return still copies), the file stays as the user left it, the
// user is told once, and no capture goes.
TEST_F(CaptureRoadX11, ASettingsFileThatBreaksWhileRunningKeepsTheSettingsAndTheCaptures)
{
    ASSERT_NO_FATAL_FAILURE(keepTwentyCaptures(home.filePath(QStringLiteral("data/vistel/History"))));
    ASSERT_NO_FATAL_FAILURE(launch(kLimitOf25));
    QByteArray slipped = settingsFile(kLimitOf25);
    slipped.replace("{\"int\": 25},", "{\"int\": 25}");
    write(settingsPath(), slipped);

    doubleTapControl();
    ASSERT_TRUE(overlayShowsWithKeyboard());
    ASSERT_NO_FATAL_FAILURE(selectAndWaitForEditor(QRect(300, 300, 200, 150)));
    tap(kReturn);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !clipboardPng().isEmpty(); })) << "Return did not copy";
    ASSERT_TRUE(TestSupport::waitUntil([&] { return historyFiles().size() == 21; }, 30000)) << historyFiles().size();
    ASSERT_TRUE(
        TestSupport::waitUntil([] { return visibleWindowsNamed(QStringLiteral("^vistel$")).size() == 1; }, 30000));
    EXPECT_EQ(historyFiles().size(), 21);
    QFile settings(settingsPath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), slipped);
    EXPECT_EQ(program.state(), QProcess::Running);
}

// The settings that decide what the history deletes: each with its kind and
// the value the user stored, and the slips of other forms that fit it.
struct DecidingSetting {
    const char* key;
    QByteArray kind;
    QByteArray value;
    QByteArray unknownKind;
    QByteArray otherKnownKind;
    QByteArray wrongPayload;

    QByteArray entry(const QByteArray& kindName, const QByteArray& payload, const QByteArray& more = {}) const
    {
        return "{\"" + kindName + "\": " + payload + more + "}";
    }
    QByteArray ownEntry() const { return entry(kind, value); }
};

const DecidingSetting kDecidingSettings[] = {
    { "historyCacheLimit", "int", "25", "integer", R"({"strings": ["25"]})", R"("25")" },
    { "clipboardTextHistoryLimit", "int", "150", "integer", R"({"strings": ["150"]})", R"("150")" },
    { "historyCacheEnabled", "bool", "true", "boolean", R"({"string": "on"})", R"("true")" },
    { "clipboardTextCacheEnabled", "bool", "true", "boolean", R"({"string": "on"})", R"("true")" },
};

// The settings as the user stored them, but for one entry.
QByteArray historySettings(const QString& key, const QByteArray& entry)
{
    QByteArray members;
    for (const DecidingSetting& setting : kDecidingSettings) {
        members += '"' + QByteArray(setting.key)
            + "\": " + (key == QLatin1String(setting.key) ? entry : setting.ownEntry()) + ", ";
    }
    return members;
}

// One of them slipped into a form the program does not read as its kind.
struct SlippedEntry {
    const char* setting;
    const char* form;
    QByteArray entry;
};

std::ostream& operator<<(std::ostream& out, const SlippedEntry& slipped)
{
    return out << slipped.setting << " as " << slipped.form << ": " << slipped.entry.constData();
}

constexpr const char* kWrongPayload = "the right kind with a wrong payload";

std::vector<SlippedEntry> slippedEntries()
{
    std::vector<SlippedEntry> slips;
    for (const DecidingSetting& s : kDecidingSettings) {
        const QByteArray caseSlip = s.kind.left(1).toUpper() + s.kind.mid(1);
        slips.push_back({ s.key, "an unknown kind", s.entry(s.unknownKind, s.value) });
        slips.push_back({ s.key, "a case slip in the kind", s.entry(caseSlip, s.value) });
        slips.push_back({ s.key, "an extra member", s.entry(s.kind, s.value, R"(, "note": "keep")") });
        slips.push_back({ s.key, "no member", "{}" });
        slips.push_back({ s.key, "another known kind", s.otherKnownKind });
        slips.push_back({ s.key, kWrongPayload, s.entry(s.kind, s.wrongPayload) });
    }
    return slips;
}

QJsonValue settingsEntry(const QByteArray& settingsFile, const QString& key)
{
    return QJsonDocument::fromJson(settingsFile).object().value(QStringLiteral("values")).toObject().value(key);
}

// Each slip in each setting that decides deletions, in a history of twenty
// captures (a recording's copy, a GIF and a colour among them) and 120
// clipboard texts: the program starts, deletes nothing, leaves the file byte
// for byte through the start and keeps the entry as it was through its later
// writes, and tells the user once, naming the entry. A capture then is kept
// as usual; the program reads a switch of another kind as its typed read
// makes of it ("on" is no true), so that one is not recorded.
TEST_F(CaptureRoadX11, ASettingThatDecidesDeletionsInAFormOfAnotherKindDeletesNothingAndIsToldOnce)
{
    const QString historyPath = home.filePath(QStringLiteral("data/vistel/History"));
    QStringList captures = numberedNames(QStringLiteral("kept-%1.png"), 17);
    captures << QStringLiteral("kept-recording.mp4") << QStringLiteral("kept-animation.gif")
             << QStringLiteral("kept-colour.color");
    const QStringList texts = numberedNames(QStringLiteral("text-%1.txt"), 120);
    const QStringList media { QStringLiteral("*.png"), QStringLiteral("*.mp4"), QStringLiteral("*.gif"),
        QStringLiteral("*.color") };
    program.setProcessChannelMode(QProcess::SeparateChannels);
    for (const SlippedEntry& slipped : slippedEntries()) {
        SCOPED_TRACE(::testing::PrintToString(slipped));
        ASSERT_TRUE(QDir(historyPath).removeRecursively());
        ASSERT_NO_FATAL_FAILURE(keepHistoryFiles(historyPath, captures + texts));
        const QString key = QString::fromLatin1(slipped.setting);
        const QByteArray file = settingsFile(historySettings(key, slipped.entry));
        ASSERT_NO_FATAL_FAILURE(launchWithSettingsFile(file));

        ASSERT_TRUE(
            TestSupport::waitUntil([] { return visibleWindowsNamed(QStringLiteral("^vistel$")).size() == 1; }, 30000));
        EXPECT_EQ(pngBytes(settingsPath()), file) << "written over at start";

        // A capture: the program counts the trigger in its settings.
        doubleTapControl();
        ASSERT_TRUE(overlayShowsWithKeyboard());
        ASSERT_NO_FATAL_FAILURE(selectAndWaitForEditor(QRect(300, 300, 200, 150)));
        QGuiApplication::clipboard()->clear();
        tap(kReturn);
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !clipboardPng().isEmpty(); })) << "Return did not copy";
        ASSERT_TRUE(TestSupport::waitUntil([&] { return !overlayShows(); }));
        const bool recorded = slipped.entry != R"({"string": "on"})" || key != QLatin1String("historyCacheEnabled");
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] { return historyFolder.entryList(media, QDir::Files).size() == (recorded ? 21 : 20); }, 30000))
            << historyFolder.entryList(media, QDir::Files).size();

        const QStringList left = historyFolder.entryList(QDir::Files);
        for (const QString& name : captures + texts) {
            EXPECT_TRUE(left.contains(name)) << name.toStdString() << " was deleted";
        }
        EXPECT_EQ(historyFolder.entryList({ QStringLiteral("*.txt") }, QDir::Files).size(), texts.size());
        // A damaged payload holds every write back until it is mended; any
        // other form lets the program's own writes through.
        const QByteArray after = pngBytes(settingsPath());
        EXPECT_EQ(settingsEntry(after, key), settingsEntry(file, key)) << after.constData();
        EXPECT_EQ(after.contains("automaticUpdateCheckShortcutTriggerCount"),
            std::string_view(slipped.form) != kWrongPayload);
        EXPECT_EQ(visibleWindowsNamed(QStringLiteral("^vistel$")).size(), 1) << "told once";

        program.terminate();
        ASSERT_TRUE(program.waitForFinished(10000));
        QList<QByteArray> told = program.readAllStandardError().split('\n');
        told.removeIf([](const QByteArray& line) { return !line.contains("cannot be read"); });
        ASSERT_EQ(told.size(), 1) << told.join('\n').constData();
        EXPECT_TRUE(told.front().contains(slipped.setting)) << told.front().constData();
    }
}

// The program counts a double tap of Ctrl by the taps' own times: damage
// found during the gesture puts up the alert, which takes no keyboard, and
// the second tap still opens the capture.
TEST_F(CaptureRoadX11, TheDoubleTapDuringWhichDamageIsFoundStillCompletes)
{
    // Time to see the alert between the taps, however long it takes to come.
    ASSERT_NO_FATAL_FAILURE(launch(R"("doubleTapInterval": {"double": 120.0},)"));
    QByteArray slipped = settingsFile(R"("doubleTapInterval": {"double": 120.0},)");
    slipped.replace("120.0},", "120.0}");
    ASSERT_TRUE(windowManagerCaughtUp());
    write(settingsPath(), slipped);
    tap(kControl);
    ASSERT_TRUE(TestSupport::waitUntil([] { return visibleWindowsNamed(QStringLiteral("^vistel$")).size() == 1; }));
    ASSERT_TRUE(windowManagerCaughtUp());
    tap(kControl);
    EXPECT_TRUE(overlayShowsWithKeyboard()) << "the second tap opened no capture";
}

// A file rewritten in place while the program reads it (cut, then written
// in two parts) is read again once it is whole: no alert, and the trigger
// the program counts meanwhile lands beside the hand edit. A file a sync tool
// keeps breaking and mending shows one alert, not one for every time.
TEST_F(CaptureRoadX11, AnInPlaceRewriteIsNoDamageAndAFileThatKeepsBreakingShowsOneAlert)
{
    ASSERT_NO_FATAL_FAILURE(launch(kLimitOf25));
    const QByteArray edited = settingsFile(R"("historyCacheLimit": {"int": 40}, "note": {"string": "by hand"},)");
    ASSERT_TRUE(windowManagerCaughtUp());
    QFile file(settingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(edited.left(edited.size() / 2));
    file.flush();
    // The rest is written as soon as the program has opened the half-written
    // file: it reads it during the gesture.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(settingsPath()).constData(), IN_OPEN), 0);
    tap(kControl);
    tap(kControl);
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        alignas(inotify_event) char events[4096];
        return ::read(watch, events, sizeof events) > 0;
    })) << "the program never read the settings during the gesture";
    ::close(watch);
    file.write(edited.mid(edited.size() / 2));
    file.close();
    ASSERT_TRUE(overlayShowsWithKeyboard());
    tap(kEscape);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !overlayShows(); }));
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        return pngBytes(settingsPath()).contains("automaticUpdateCheckShortcutTriggerCount");
    })) << "the program's own write was lost";
    const QByteArray after = pngBytes(settingsPath());
    EXPECT_EQ(settingsEntry(after, QStringLiteral("historyCacheLimit")), settingsEntry(edited, "historyCacheLimit"));
    EXPECT_EQ(settingsEntry(after, QStringLiteral("note")), settingsEntry(edited, "note"));
    EXPECT_TRUE(visibleWindowsNamed(QStringLiteral("^vistel$")).isEmpty()) << "a file being written told as damaged";

    // A tap of Shift has the program read its settings.
    for (int flip = 0; flip < 15; ++flip) {
        QByteArray broken = edited;
        broken.replace("},", flip % 2 ? "}" : "},,");
        write(settingsPath(), broken);
        QThread::msleep(60);
        tap(kShift);
        QThread::msleep(500);
        write(settingsPath(), edited);
        QThread::msleep(60);
        tap(kShift);
        QThread::msleep(100);
    }
    ASSERT_TRUE(TestSupport::waitUntil([] { return visibleWindowsNamed(QStringLiteral("^vistel$")).size() == 1; }));
    QThread::msleep(1000);
    EXPECT_EQ(visibleWindowsNamed(QStringLiteral("^vistel$")).size(), 1);
}

// An update cut short in an earlier run left an archive and an unpacked
// release in the updater's folder: they go when the program starts.
TEST_F(CaptureRoadX11, WhatAnInterruptedUpdateLeftIsRemovedAtStart)
{
    const QDir cache(home.filePath(QStringLiteral("cache/vistel")));
    ASSERT_TRUE(cache.mkpath(QStringLiteral("vistel-update-0B7C/vistel-2.1/bin")));
    QFile::setPermissions(cache.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    write(cache.filePath(QStringLiteral("vistel-update-0B7C/vistel-2.1/bin/vistel")), "new program");
    write(cache.filePath(QStringLiteral("vistel-update-5E21.zip")), "half an archive");
    ASSERT_NO_FATAL_FAILURE(launch());
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return cache.entryList({ QStringLiteral("vistel-update-*") }, QDir::AllEntries).isEmpty(); }, 30000))
        << cache.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
}

// The program's windows anywhere in the tree (the tray icon lives inside the
// tray's window), mapped, with their place on the screen.
struct ProgramWindow {
    xcb_window_t window;
    QRect geometry;
    bool onRoot;
};

class HistoryPanelRoadX11 : public CaptureRoadX11 {
protected:
    std::vector<ProgramWindow> programWindows(xcb_window_t parent = 0) const
    {
        std::vector<ProgramWindow> found;
        xcb_connection_t* c = server->connection();
        parent = parent ? parent : server->root();
        TestSupport::XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr));
        if (!tree) {
            return found;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const xcb_window_t window = children[i];
            if (!isViewable(window)) {
                continue;
            }
            TestSupport::XcbReply<xcb_get_property_reply_t> pid(xcb_get_property_reply(
                c, xcb_get_property(c, 0, window, server->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr));
            TestSupport::XcbReply<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
            TestSupport::XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
                c, xcb_translate_coordinates(c, window, server->root(), 0, 0), nullptr));
            if (pid && geometry && origin && xcb_get_property_value_length(pid.get()) == 4
                && *static_cast<const quint32*>(xcb_get_property_value(pid.get())) == quint32(program.processId())) {
                found.push_back({ window, QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height),
                    parent == server->root() });
            }
            const std::vector<ProgramWindow> inside = programWindows(window);
            found.insert(found.end(), inside.begin(), inside.end());
        }
        return found;
    }

    std::optional<ProgramWindow> programWindow(const std::function<bool(const ProgramWindow&)>& matches) const
    {
        for (const ProgramWindow& window : programWindows()) {
            if (matches(window)) {
                return window;
            }
        }
        return std::nullopt;
    }

    // The history dialog: 222 high, at the top of the screen.
    std::optional<ProgramWindow> historyDialog() const
    {
        return programWindow([](const ProgramWindow& w) { return w.geometry.height() == 222 && w.onRoot; });
    }

    bool hasKeyboardFocus(xcb_window_t window) const
    {
        xcb_connection_t* c = server->connection();
        TestSupport::XcbReply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return focus && focus->focus == window;
    }

    // A tray in the top-left corner of the screen, owning the tray selection.
    [[nodiscard]] bool startTray()
    {
        tray = std::make_unique<TestSupport::DesktopProcess>("trayer",
            QStringList { "--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "96", "--height", "24",
                "--SetDockType", "true", "--SetPartialStrut", "true" });
        return TestSupport::waitUntil(
            [&] {
                xcb_connection_t* c = server->connection();
                TestSupport::XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
                    c, xcb_get_selection_owner(c, server->atom("_NET_SYSTEM_TRAY_S0")), nullptr));
                return owner && owner->owner != XCB_NONE;
            },
            20000);
    }

    // A menu of the program at the root with the keyboard grabbed.
    bool menuOpen(int minimumHeight) const
    {
        return programWindow([&](const ProgramWindow& w) {
            return w.onRoot && w.geometry.height() > minimumHeight && w.geometry.width() < 800;
        }) && server->keyboardGrabbed();
    }

    // As a user does: a click on the tray icon (once the tray holds it) opens
    // its menu, at least this high.
    [[nodiscard]] bool openTrayMenu(int minimumHeight)
    {
        return TestSupport::waitUntil(
            [&] {
                const std::optional<ProgramWindow> icon
                    = programWindow([](const ProgramWindow& w) { return !w.onRoot && w.geometry.width() <= 64; });
                if (!icon) {
                    return false;
                }
                const QPoint centre = icon->geometry.center();
                fake(XCB_MOTION_NOTIFY, 0, centre.x(), centre.y());
                fake(XCB_BUTTON_PRESS, 1);
                fake(XCB_BUTTON_RELEASE, 1);
                server->sync();
                return TestSupport::waitUntil([&] { return menuOpen(minimumHeight); }, 3000);
            },
            30000);
    }

    // Quit, the menu's last item.
    void quitFromTheTrayMenu()
    {
        ASSERT_TRUE(openTrayMenu(150)) << "no tray menu";
        tap(keyAt(KeyMapping::kVK_UpArrow));
        tap(kReturn);
    }

    // The menu, then the arrow keys go down to the history item and Return chooses it.
    [[nodiscard]] std::optional<ProgramWindow> openHistoryFromTheTrayMenu()
    {
        if (!openTrayMenu(150)) {
            ADD_FAILURE() << "no tray menu";
            return std::nullopt;
        }
        // The history item is the seventh: six capture items, then a separator.
        for (int i = 0; i < 7; ++i) {
            tap(keyAt(KeyMapping::kVK_DownArrow));
        }
        tap(kReturn);
        std::optional<ProgramWindow> dialog;
        if (!TestSupport::waitUntil([&] { return (dialog = historyDialog()).has_value(); })) {
            ADD_FAILURE() << "no history dialog";
        }
        return dialog;
    }

    std::unique_ptr<TestSupport::DesktopProcess> tray;
};

TEST_F(HistoryPanelRoadX11, TheHistoryFromTheTrayMenuTakesTheKeyboardAndStaysOutOfACaptureThatConfirmsWithReturn)
{
    ASSERT_TRUE(startTray());
    ASSERT_NO_FATAL_FAILURE(launch(R"("historyCacheEnabled": {"bool": true},)"));

    // Escape closes it: it has the keyboard.
    std::optional<ProgramWindow> dialog = openHistoryFromTheTrayMenu();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return hasKeyboardFocus(dialog->window); }));
    tap(kEscape);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !historyDialog(); }));

    // A capture while it is open: not in the frozen picture, and Return confirms.
    dialog = openHistoryFromTheTrayMenu();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return hasKeyboardFocus(dialog->window); }));
    doubleTapControl();
    ASSERT_TRUE(overlayShowsWithKeyboard());
    EXPECT_FALSE(historyDialog()) << "taken off the screen for the grab";
    const QRect selection(dialog->geometry.center().x() - 200, dialog->geometry.top() + 20, 400, 300);
    ASSERT_NO_FATAL_FAILURE(selectAndWaitForEditor(selection));
    ASSERT_TRUE(overlayHasKeyboardFocus());
    tap(kReturn);
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return QImage::fromData(clipboardPng(), "PNG").size() == selection.size(); }));
    const QImage image = QImage::fromData(clipboardPng(), "PNG");
    // Where the dialog was: the desktop.
    EXPECT_EQ(image.pixel(200, 100) & 0xffffff, kDesktopColour);
    EXPECT_EQ(image.pixel(20, 20) & 0xffffff, kDesktopColour);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !overlayShows(); }));
}

// A window of blocks that change colour many times a second: a recording of
// it is large, and its GIF takes a while to write.
class FlickeringWindow final : public QWidget {
public:
    explicit FlickeringWindow(QRect geometry)
    {
        setWindowFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
        setGeometry(geometry);
        startTimer(30);
        show();
    }

protected:
    void timerEvent(QTimerEvent*) override
    {
        ++frame_;
        update();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QRandomGenerator colours(frame_);
        for (int y = 0; y < height(); y += 16) {
            for (int x = 0; x < width(); x += 16) {
                painter.fillRect(x, y, 16, 16, QColor::fromRgb(colours.generate() | 0xff000000));
            }
        }
    }

private:
    quint32 frame_ = 1;
};

// Saving in each window as a user does it: typed names, folders of every
// kind, and quitting while a save is still under way.
class SavingRoadX11 : public HistoryPanelRoadX11 {
protected:
    static QByteArray recordingsTo(const QString& folder, const char* preference)
    {
        return R"("recordingSaveDirectory": {"string": ")" + folder.toUtf8()
            + R"("}, "recordingSavePreference": {"string": ")" + preference
            + R"("}, "recordingSystemAudioEnabled": {"bool": false},
            "recordingMicrophoneEnabled": {"bool": false}, "historyCacheEnabled": {"bool": true},
            "autoRevealSavedFiles": {"bool": false},)";
    }

    static QByteArray screenshotsTo(const QString& folder)
    {
        return R"("screenshotSaveDirectory": {"string": ")" + folder.toUtf8()
            + R"("}, "autoRevealSavedFiles": {"bool": false},)";
    }

    // The messages of the program's toasts on screen now: a toast's window
    // carries its message as its name.
    QStringList toastTexts() const
    {
        QStringList texts;
        xcb_connection_t* c = server->connection();
        for (const Panel& toast : CaptureRoadX11::programWindows(
                 Mapped::only, [](QSize size) { return size.width() < 1900 && size.height() < 300; })) {
            TestSupport::XcbReply<xcb_get_property_reply_t> name(xcb_get_property_reply(c,
                xcb_get_property(
                    c, 0, toast.window, server->atom("_NET_WM_NAME"), server->atom("UTF8_STRING"), 0, 1024),
                nullptr));
            if (name) {
                texts << QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(name.get())),
                    xcb_get_property_value_length(name.get()));
            }
        }
        return texts;
    }

    // Waits for a toast whose message holds the text; says what showed instead.
    ::testing::AssertionResult toastSays(const QString& text, int timeoutMs = 30000) const
    {
        QStringList seen;
        const bool shown = TestSupport::waitUntil(
            [&] {
                for (const QString& message : toastTexts()) {
                    if (!seen.contains(message)) {
                        seen << message;
                    }
                    if (message.contains(text)) {
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        if (shown) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no toast says \"" << text.toStdString() << "\"; seen: \""
                                             << seen.join(QStringLiteral("\", \"")).toStdString() << '"';
    }

    // The record hot key, the area dragged, until the red ring shows.
    void startRecording(QRect area)
    {
        ASSERT_TRUE(hotKeyTaken(kR));
        ASSERT_TRUE(overlayShowsWithKeyboard());
        drag(area.topLeft(), area.bottomRight() + QPoint(1, 1));
        const QPoint ring(area.x() - 3, area.center().y());
        ASSERT_TRUE(TestSupport::waitUntil([&] { return isRed(rootPixel(ring)); }));
    }

    QDir recordingsInProgress() const { return QDir(home.filePath(QStringLiteral("cache/vistel/recordings"))); }

    static QStringList filesIn(const QDir& folder, const QString& pattern = QStringLiteral("*"))
    {
        return folder.entryList({ pattern }, QDir::Files | QDir::Hidden, QDir::Name);
    }

    void typeText(const QString& text) const
    {
        xdotool({ QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text });
        server->sync();
    }

    void click(QPoint at) const
    {
        fake(XCB_MOTION_NOTIFY, 0, at.x(), at.y());
        fake(XCB_BUTTON_PRESS, 1);
        fake(XCB_BUTTON_RELEASE, 1);
        server->sync();
    }

    static void pause(int ms)
    {
        QElapsedTimer waited;
        waited.start();
        TestSupport::waitUntil([&] { return waited.elapsed() >= ms; }, ms + 1000);
    }

    void control(xcb_keycode_t key) const
    {
        fake(XCB_KEY_PRESS, kControl);
        tap(key);
        fake(XCB_KEY_RELEASE, kControl);
        server->sync();
    }

    // The middle of the pixels in the area whose colour fits; none when fewer than 20 do.
    std::optional<QPoint> centreOf(QRect area, const std::function<bool(int r, int g, int b)>& fits) const
    {
        const std::vector<quint32> pixels = rootPixels(area);
        QRect found;
        int count = 0;
        for (int i = 0; i < int(pixels.size()); ++i) {
            const quint32 p = pixels[size_t(i)];
            if (fits(int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff))) {
                found |= QRect(area.x() + i % area.width(), area.y() + i / area.width(), 1, 1);
                ++count;
            }
        }
        return count >= 20 ? std::optional<QPoint>(found.center()) : std::nullopt;
    }

    // The editor's save dialog, hosted in the middle of the 3840x1080 overlay:
    // mostly the light chrome of a file dialog there.
    bool saveDialogShows() const
    {
        const std::vector<quint32> pixels = rootPixels(QRect(1620, 360, 600, 360));
        const auto light = std::count_if(pixels.begin(), pixels.end(), [](quint32 p) { return isChromeLight(p); });
        return !pixels.empty() && light > qsizetype(pixels.size()) / 2;
    }
};

TEST_F(SavingRoadX11, ARecordingWhoseFolderCannotBeMadeIsKeptShownAndTheFolderNamed)
{
    TestSupport::FakeFileManager fileManager;
    ASSERT_TRUE(fileManager.registerOn(bus.connect(QStringLiteral("file-manager"))));
    write(home.filePath(QStringLiteral("blocker")), "a file where the folder should be");
    ASSERT_NO_FATAL_FAILURE(
        launch(kScreenshotKey + kRecordAndPinKeys + recordingsTo(home.filePath(QStringLiteral("blocker/rec")), "mp4")));
    ASSERT_NO_FATAL_FAILURE(startRecording(QRect(400, 300, 400, 300)));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return filesIn(recordingsInProgress()).size() == 1; }));
    const QString recording = recordingsInProgress().filePath(filesIn(recordingsInProgress()).first());
    screenshotHotKey();

    EXPECT_TRUE(toastSays(QStringLiteral("~/blocker/rec")));
    TestSupport::keepRootScreenshot(QStringLiteral("app-recording-folder-unusable"), QRect(1200, 440, 1440, 200));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !fileManager.shownItems.isEmpty(); }))
        << "the kept recording is not shown";
    ASSERT_TRUE(QFileInfo(recording).isFile()) << "the recording was deleted";
    EXPECT_GT(QFileInfo(recording).size(), 0);
    if (!fileManager.shownItems.isEmpty()) {
        EXPECT_EQ(fileManager.shownItems.front(), QStringList { QUrl::fromLocalFile(recording).toString() });
    }
    EXPECT_TRUE(historyEntries(QStringLiteral("mp4")).isEmpty());
}

TEST_F(SavingRoadX11, AHalfWrittenGIFExportIsRemovedAtStartAndNothingElse)
{
    const QDir folder(home.filePath(QStringLiteral("rec")));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    write(folder.filePath(QStringLiteral(".vistel-gif-0a1b2c3d4e5f.part")), "GIF89a half of it");
    write(folder.filePath(QStringLiteral(".vistel-gif-notes.txt")), "the user's");
    write(folder.filePath(QStringLiteral("film.part")), "the user's");
    ASSERT_NO_FATAL_FAILURE(launch(recordingsTo(folder.path(), "gif")));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return filesIn(folder, QStringLiteral("*.part")).size() == 1; }, 20000))
        << filesIn(folder).join(' ').toStdString();
    EXPECT_EQ(filesIn(folder), (QStringList { QStringLiteral(".vistel-gif-notes.txt"), QStringLiteral("film.part") }));
}

// Quit from the tray while a recording turns into a GIF: the next start
// leaves exactly one copy of it, in the folder and in the history.
TEST_F(SavingRoadX11, QuitDuringAGIFExportLeavesOneRecordingAndNoHalfFile)
{
    ASSERT_TRUE(startTray());
    const QDir folder(home.filePath(QStringLiteral("rec")));
    const QByteArray settings = kScreenshotKey + kRecordAndPinKeys + recordingsTo(folder.path(), "gif");
    ASSERT_NO_FATAL_FAILURE(launch(settings));
    // A big changing area for a while: its GIF takes some seconds to write.
    const QRect area(100, 100, 1600, 900);
    auto flickering = std::make_unique<FlickeringWindow>(area);
    ASSERT_NO_FATAL_FAILURE(startRecording(area));
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            const QFileInfoList files = recordingsInProgress().entryInfoList(QDir::Files);
            return files.size() == 1 && files.front().size() > 4 * 1024 * 1024;
        },
        60000));
    screenshotHotKey();
    flickering.reset();
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return !filesIn(folder, QStringLiteral(".vistel-gif-*.part")).isEmpty(); }, 30000))
        << "no export began";

    ASSERT_NO_FATAL_FAILURE(quitFromTheTrayMenu());
    ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not quit";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(filesIn(folder, QStringLiteral("*.part")).isEmpty()) << "a half-written GIF stays";
    const QStringList gifs = filesIn(folder, QStringLiteral("*.gif"));
    const QStringList sources = filesIn(recordingsInProgress());
    RecordProperty("exportFinishedAtQuit", int(gifs.size()));
    // Either the export was finished as a save, or only its source is left.
    EXPECT_EQ(gifs.size() + sources.size(), 1)
        << "GIFs: " << gifs.join(' ').toStdString() << "; sources: " << sources.join(' ').toStdString();
    EXPECT_EQ(historyEntries(QStringLiteral("gif")).size(), gifs.size()) << "a saved GIF is not in the history";

    // The next start recovers what is left, once.
    ASSERT_NO_FATAL_FAILURE(launch(settings));
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return filesIn(recordingsInProgress()).isEmpty()
            && filesIn(folder, QStringLiteral("*.mp4")).size() + filesIn(folder, QStringLiteral("*.gif")).size() == 1
            && historyEntries(QStringLiteral("mp4")).size() + historyEntries(QStringLiteral("gif")).size() == 1;
    })) << filesIn(folder).join(' ').toStdString();
    // Nothing comes later.
    pause(3000);
    EXPECT_EQ(filesIn(folder).size(), 1) << filesIn(folder).join(' ').toStdString();
    EXPECT_EQ(historyEntries(QStringLiteral("mp4")).size() + historyEntries(QStringLiteral("gif")).size(), 1);
}

TEST_F(SavingRoadX11, TheEditorAddsPngToADottedNameAndAsksInsideTheOverlayBeforeReplacing)
{
    const QDir shots(home.filePath(QStringLiteral("shots")));
    ASSERT_TRUE(shots.mkpath(QStringLiteral(".")));
    write(shots.filePath(QStringLiteral("older.png")), "the user's older file");
    ASSERT_NO_FATAL_FAILURE(launch(kScreenshotKey + screenshotsTo(shots.path())));
    const xcb_keycode_t kS = keyAt(KeyMapping::kVK_ANSI_S);

    // A name with a dot in it.
    ASSERT_TRUE(hotKeyTaken(kA));
    ASSERT_TRUE(overlayShowsWithKeyboard());
    ASSERT_NO_FATAL_FAILURE(selectAndWaitForEditor(QRect(300, 300, 320, 200)));
    control(kS);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return saveDialogShows(); }));
    typeText(QStringLiteral("shot.v2"));
    tap(kReturn);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !overlayShows(); }));
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return QFileInfo(shots.filePath(QStringLiteral("shot.v2.png"))).isFile();
    })) << filesIn(shots).join(' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(shots.filePath(QStringLiteral("shot.v2"))));

    // The name of a file that exists: the question shows over the overlay,
    // in it, and no window of its own opens under it.
    screenshotHotKey();
    ASSERT_TRUE(overlayShowsWithKeyboard());
    const QRect selection(300, 300, 320, 200);
    ASSERT_NO_FATAL_FAILURE(selectAndWaitForEditor(selection));
    control(kS);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return saveDialogShows(); }));
    // The question's warning sign, yellow, where the dialog is.
    const auto warningShows = [&] {
        const std::vector<quint32> pixels = rootPixels(QRect(1540, 300, 760, 480));
        return std::count_if(pixels.begin(), pixels.end(), [](quint32 p) {
            return ((p >> 16) & 0xff) >= 200 && ((p >> 8) & 0xff) >= 180 && (p & 0xff) <= 80;
        }) >= 50;
    };
    EXPECT_FALSE(warningShows()) << "a question before it was asked";
    typeText(QStringLiteral("older"));
    tap(kReturn);
    EXPECT_TRUE(TestSupport::waitUntil(warningShows)) << "no question shows";
    pause(1000);
    TestSupport::keepRootScreenshot(QStringLiteral("app-save-replace-question"), QRect(1540, 300, 760, 480));
    EXPECT_TRUE(programClientWindows().empty()) << "a window opened apart from the overlay";
    // No, clicked (the button with the red sign): the file and the dialog stay.
    const std::optional<QPoint> no = centreOf(
        QRect(1540, 300, 760, 480), [](int r, int g, int b) { return r >= 120 && r - g >= 35 && r - b >= 35; });
    ASSERT_TRUE(no) << "no No button";
    click(*no);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !warningShows(); })) << "the click did not answer";
    pause(500);
    EXPECT_TRUE(overlayShows());
    EXPECT_TRUE(saveDialogShows());
    EXPECT_EQ(pngBytes(shots.filePath(QStringLiteral("older.png"))), QByteArray("the user's older file"));
    // Asked again, yes: the file is replaced by the capture.
    tap(kReturn);
    pause(500);
    tap(keyAt(KeyMapping::kVK_ANSI_Y));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !overlayShows(); })) << "the answer did not reach the question";
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] { return QImage(shots.filePath(QStringLiteral("older.png"))).size() == selection.size(); }));
    EXPECT_EQ(filesIn(shots), (QStringList { QStringLiteral("older.png"), QStringLiteral("shot.v2.png") }));
}

TEST_F(SavingRoadX11, TheMergeSavesFromTheScreenshotFolderIntoAFolderItMakes)
{
    const QDir shots(home.filePath(QStringLiteral("shots")));
    ASSERT_NO_FATAL_FAILURE(
        launch(R"("imageMergeHotkeyKeyCode": {"int": 46}, "imageMergeHotkeyModifiers": {"int": 768},)"
            + screenshotsTo(shots.path())));
    const QString first = writePng(QStringLiteral("first.png"), QSize(240, 160), 0x00ffff);
    const QString second = writePng(QStringLiteral("second.png"), QSize(200, 200), 0xff00ff);
    ASSERT_NO_FATAL_FAILURE(copyWithXclip(
        QUrl::fromLocalFile(first).toEncoded() + "\r\n" + QUrl::fromLocalFile(second).toEncoded() + "\r\n",
        QStringLiteral("text/uri-list")));
    ASSERT_TRUE(hotKeyTaken(keyAt(KeyMapping::kVK_ANSI_M)));

    // The window with both images: its Save button is the one in the accent colour.
    std::optional<QPoint> save;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            const std::vector<QRect> windows = programClientWindows();
            if (windows.size() != 1) {
                return false;
            }
            const QRect corner(windows.front().bottomRight() - QPoint(420, 160), QSize(420, 160));
            save = centreOf(corner, [](int r, int g, int b) { return b >= 150 && b - r >= 80 && b > g; });
            return save.has_value();
        },
        30000))
        << "no merge window with an enabled Save button";
    click(*save);

    // The save dialog, a window of its own, opens in the screenshot folder.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return programClientWindows().size() == 2; }));
    pause(500);
    typeText(QStringLiteral("new folder/merged"));
    tap(kReturn);
    const QString written = shots.filePath(QStringLiteral("new folder/merged.png"));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return QImage(written).width() > 0; }))
        << "nothing written into the screenshot folder";
    EXPECT_TRUE(toastSays(QStringLiteral("Saved")));
}

// A recording of the whole of the only display leaves its bar no room: its
// controls are in the tray icon's menu.
class RecordingTrayRoadX11 : public HistoryPanelRoadX11 { };

TEST_F(RecordingTrayRoadX11, EscapeClosesTheTrayMenuOfARecordingWithoutRoomAndTheRecordingGoesOn)
{
    ASSERT_TRUE(server->setMonitor("VistelOnly", true, QRect(0, 0, 1920, 1080), server->firstOutput()));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return TestSupport::qtScreensAreTheMonitors(*server); }));
    ASSERT_TRUE(startTray());
    const QString folder = home.filePath(QStringLiteral("rec"));
    ASSERT_NO_FATAL_FAILURE(launch(kScreenshotKey + kRecordAndPinKeys + R"("recordingSaveDirectory": {"string": ")"
        + folder.toUtf8() + R"("}, "recordingSavePreference": {"string": "mp4"},
        "recordingSystemAudioEnabled": {"bool": false}, "recordingMicrophoneEnabled": {"bool": false},)"));
    ASSERT_TRUE(hotKeyTaken(kR));
    ASSERT_TRUE(overlayShowsWithKeyboard(QRect(0, 0, 1920, 1080)));
    drag(QPoint(0, 0), QPoint(1920, 1080));

    // Written once the notice about the controls has gone.
    const QDir writing(home.filePath(QStringLiteral("cache/vistel/recordings")));
    const auto writtenBytes = [&]() -> qint64 {
        const QFileInfoList files = writing.entryInfoList({ QStringLiteral("vistel-recording-*.mp4") }, QDir::Files);
        return files.size() == 1 ? files.front().size() : -1;
    };
    ASSERT_TRUE(TestSupport::waitUntil([&] { return writtenBytes() > 0; }, 30000));

    ASSERT_TRUE(openTrayMenu(40)) << "no recording menu in the tray";
    tap(kEscape);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !menuOpen(40); })) << "the menu stays open";
    // The recording goes on: its file grows by another fragment.
    const qint64 afterEscape = writtenBytes();
    ASSERT_GT(afterEscape, 0) << "the recording was cancelled";
    ASSERT_TRUE(TestSupport::waitUntil([&] { return writtenBytes() > afterEscape; }, 30000));

    screenshotHotKey();
    const QDir recordings(folder);
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return !recordings.entryList({ QStringLiteral("vistel-rec-*.mp4") }, QDir::Files).isEmpty(); }, 60000));
}

// The program launched again while it records, as a user may to reach its
// settings: no window of ours may show in the recording.
class SettingsDuringRecordingRoadX11 : public HistoryPanelRoadX11 {
protected:
    void launchToRecord()
    {
        launch(kScreenshotKey + kRecordAndPinKeys + R"("recordingSaveDirectory": {"string": ")"
            + recordingFolder().toUtf8() + R"("}, "recordingSavePreference": {"string": "mp4"},
            "recordingSystemAudioEnabled": {"bool": false}, "recordingMicrophoneEnabled": {"bool": false},)");
    }

    QString recordingFolder() const { return home.filePath(QStringLiteral("rec")); }

    // The second program hands the launch to the first and ends.
    void launchAgain() const
    {
        QProcess second;
        second.setProcessEnvironment(program.processEnvironment());
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(qEnvironmentVariable("VISTEL_BINARY"), {});
        ASSERT_TRUE(second.waitForFinished(30000));
        ASSERT_EQ(second.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(second.exitCode(), 0);
    }

    std::optional<ProgramWindow> settingsWindow() const
    {
        return programWindow([](const ProgramWindow& w) { return w.geometry.size() == QSize(760, 560); });
    }

    // The recording being written, -1 while there is none.
    qint64 writtenBytes() const
    {
        const QDir writing(home.filePath(QStringLiteral("cache/vistel/recordings")));
        const QFileInfoList files = writing.entryInfoList({ QStringLiteral("vistel-recording-*.mp4") }, QDir::Files);
        return files.size() == 1 ? files.front().size() : -1;
    }

    // Waits until the recording grew by another fragment.
    [[nodiscard]] bool recordingGoesOn() const
    {
        const qint64 before = writtenBytes();
        return before > 0 && TestSupport::waitUntil([&] { return writtenBytes() > before; }, 30000);
    }

    // Stops the recording with the screenshot key; the saved file.
    QString stopAndSave()
    {
        screenshotHotKey();
        const QDir saved(recordingFolder());
        QStringList files;
        EXPECT_TRUE(TestSupport::waitUntil(
            [&] { return !(files = saved.entryList({ QStringLiteral("vistel-rec-*.mp4") }, QDir::Files)).isEmpty(); },
            60000));
        return files.isEmpty() ? QString() : saved.filePath(files.front());
    }

    // The share of a frame's pixels that are not the desktop's colour.
    static double notDesktop(const QImage& frame)
    {
        const auto far = [](int a, int b) { return std::abs(a - b) > 40; };
        qint64 count = 0;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                const QRgb p = frame.pixel(x, y);
                count += far(qRed(p), 0x1e) || far(qGreen(p), 0x5a) || far(qBlue(p), 0x32) ? 1 : 0;
            }
        }
        return double(count) / (double(frame.width()) * frame.height());
    }

    // Every frame shows the desktop (the pointer and a tray aside).
    static void expectOnlyTheDesktop(const QString& recording)
    {
        const std::vector<QImage> frames = MediaProbe::frames(recording, 4);
        ASSERT_GE(frames.size(), 4u) << recording.toStdString();
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_LT(notDesktop(frames[i]), 0.02) << "frame " << i << " of " << frames.size();
        }
    }
};

// The middle of the screen, where the settings window opens, is recorded:
// the window opens beside the area instead.
TEST_F(SettingsDuringRecordingRoadX11, SettingsAskedForByASecondLaunchOpenBesideTheRecordedArea)
{
    ASSERT_NO_FATAL_FAILURE(launchToRecord());
    const QRect area(1200, 100, 1440, 880);
    ASSERT_TRUE(hotKeyTaken(kR));
    ASSERT_TRUE(overlayShowsWithKeyboard());
    drag(area.topLeft(), area.bottomRight() + QPoint(1, 1));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return writtenBytes() > 0; }, 30000));

    ASSERT_NO_FATAL_FAILURE(launchAgain());
    std::optional<ProgramWindow> settings;
    ASSERT_TRUE(TestSupport::waitUntil([&] { return (settings = settingsWindow()).has_value(); }, 30000));
    EXPECT_FALSE(settings->geometry.intersects(area.adjusted(-8, -8, 8, 8)))
        << settings->geometry.x() << ',' << settings->geometry.y();
    ASSERT_TRUE(recordingGoesOn()) << "recorded with the window open";

    const QString recording = stopAndSave();
    ASSERT_FALSE(recording.isEmpty());
    expectOnlyTheDesktop(recording);
}

// The whole of the only display is recorded: there is no room for the window
// anywhere, so it opens once the recording has ended.
TEST_F(SettingsDuringRecordingRoadX11, SettingsAskedForWhileTheWholeDisplayIsRecordedOpenWhenItEnds)
{
    ASSERT_TRUE(server->setMonitor("VistelOnly", true, QRect(0, 0, 1920, 1080), server->firstOutput()));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return TestSupport::qtScreensAreTheMonitors(*server); }));
    ASSERT_TRUE(startTray());
    ASSERT_NO_FATAL_FAILURE(launchToRecord());
    ASSERT_TRUE(hotKeyTaken(kR));
    ASSERT_TRUE(overlayShowsWithKeyboard(QRect(0, 0, 1920, 1080)));
    drag(QPoint(0, 0), QPoint(1920, 1080));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return writtenBytes() > 0; }, 30000));

    ASSERT_NO_FATAL_FAILURE(launchAgain());
    EXPECT_FALSE(TestSupport::waitUntil([&] { return settingsWindow().has_value(); }, 5000))
        << "opened during the recording";
    ASSERT_TRUE(recordingGoesOn());

    const QString recording = stopAndSave();
    ASSERT_FALSE(recording.isEmpty());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return settingsWindow().has_value(); }, 30000))
        << "not opened after the recording";
    expectOnlyTheDesktop(recording);
}

// Another program owns the clipboard and sends its text in slow pieces for
// ever, stops half-way, or never answers, as a clipboard bridge on a slow
// link or a hung program does. The program keeps answering while it reads,
// pins what came in time or says that nothing could be read, keeps no
// half-read text, and quits while the owner is still sending.
class HostileClipboardOwnerX11 : public HistoryPanelRoadX11 {
protected:
    using Owner = TestSupport::SlowClipboardOwner;

    void launchReading() { launch(kTextPinKey + kEditKeys + R"("clipboardTextCacheEnabled": {"bool": true},)"); }

    std::unique_ptr<Owner> takeClipboard(Owner::Behaviour behaviour)
    {
        auto owner = std::make_unique<Owner>(std::move(behaviour));
        EXPECT_TRUE(owner->ownsClipboard());
        return owner;
    }

    // A call on the session bus that the program answers on its interface
    // thread (a hand-off without a file, which does nothing); false when no
    // answer came. The bus library itself answers some calls on a thread of
    // its own: those would pass while the interface hangs.
    bool busAnswers()
    {
        if (!caller) {
            caller = bus.connect(QStringLiteral("hostile-owner-test"));
        }
        QDBusMessage handoff = QDBusMessage::createMethodCall(QStringLiteral("local.morvek.vistel"),
            QStringLiteral("/local/morvek/vistel"), QStringLiteral("local.morvek.vistel"),
            QStringLiteral("ShareHandoff"));
        handoff << QString();
        const QDBusPendingCall call = caller->asyncCall(handoff, 20000);
        return TestSupport::waitUntil([&] { return call.isFinished(); }, 25000) && !call.isError();
    }

    bool pinShows() const { return !programClientWindows().empty(); }

    std::optional<QDBusConnection> caller;
};

TEST_F(HostileClipboardOwnerX11, AnOwnerSendingSlowlyForeverFreezesNothingAndQuittingLeavesItSending)
{
    ASSERT_TRUE(startTray());
    ASSERT_NO_FATAL_FAILURE(launchReading());
    const auto owner
        = takeClipboard({ .text = "a slow link ", .pieceBytes = 64, .pieceIntervalMs = 500, .endless = true });
    // The history reads the new copy.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return owner->textRequests() >= 1; }));
    EXPECT_TRUE(busAnswers()) << "the bus went unanswered while the history read the copy";

    // The pin reads it too: while the owner sends, the bus is answered. (That
    // the interface never waits for the read itself, however short, the
    // clipboard's own tests show without a race against the read's bound.)
    ASSERT_TRUE(hotKeyTaken(kT));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return owner->textRequests() >= 2; }));
    const int sent = owner->piecesSent();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return owner->piecesSent() >= sent + 2; }));
    ASSERT_TRUE(busAnswers()) << "the bus went unanswered while the pin read the copy";
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pinShows(); }));
    TestSupport::keepRootScreenshot(QStringLiteral("app-slow-owner-text-pin"));

    // The owner goes on sending what nobody reads; a capture still starts.
    const int later = owner->piecesSent();
    doubleTapControl();
    ASSERT_TRUE(overlayShowsWithKeyboard());
    tap(kEscape);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !overlayShows(); }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return owner->piecesSent() > later; }));

    ASSERT_NO_FATAL_FAILURE(quitFromTheTrayMenu());
    EXPECT_TRUE(program.waitForFinished(15000)) << "the program stays after quitting";
    EXPECT_EQ(owner->transfersFinished(), 0);
    EXPECT_TRUE(historyEntries(QStringLiteral("txt")).isEmpty()) << "a text cut short was kept";
}

// The pin takes the start of a long text at once; the owner then sends the
// rest slowly for ever, which the program takes and drops until it quits.
TEST_F(HostileClipboardOwnerX11, QuittingEndsTheProgramWhileTheOwnerStillSendsTheRestOfAPinnedText)
{
    ASSERT_TRUE(startTray());
    ASSERT_NO_FATAL_FAILURE(launch(kTextPinKey));
    const auto owner = takeClipboard({ .text = "a long log line\n",
        .pieceBytes = 4096,
        .pieceIntervalMs = 1000,
        .fastPieces = 40,
        .endless = true });
    ASSERT_TRUE(hotKeyTaken(kT));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pinShows(); }));
    const int sent = owner->piecesSent();
    ASSERT_GE(sent, 18) << "the pin did not take the start of the text";
    ASSERT_TRUE(TestSupport::waitUntil([&] { return owner->piecesSent() > sent; }));

    ASSERT_NO_FATAL_FAILURE(quitFromTheTrayMenu());
    EXPECT_TRUE(program.waitForFinished(15000)) << "the program stays after quitting";
    EXPECT_EQ(owner->transfersFinished(), 0);
}

TEST_F(HostileClipboardOwnerX11,
    WhatCameBeforeAnOwnerStoppedIsPinnedAndAnOwnerThatNeverAnswersGetsAToastForItsTextAndItsImage)
{
    ASSERT_NO_FATAL_FAILURE(launchReading());
    auto owner = takeClipboard(
        { .text = "a hung program ", .pieceBytes = 64, .pieceIntervalMs = 50, .piecesBeforeStop = 5, .endless = true });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return owner->textRequests() >= 1; }));
    EXPECT_TRUE(busAnswers());
    ASSERT_TRUE(hotKeyTaken(kT));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pinShows(); }));
    EXPECT_EQ(programClientWindows().size(), 1u);
    TestSupport::keepRootScreenshot(QStringLiteral("app-stopped-owner-text-pin"));
    EXPECT_FALSE(TestSupport::waitUntil([&] { return !historyEntries(QStringLiteral("txt")).isEmpty(); }, 5000))
        << "a text cut short was kept";

    // An owner that answers nothing at all, not even what it offers.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !toastShows(); }));
    owner.reset();
    owner = takeClipboard({ .text = "never", .silent = true });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return owner->requests() >= 1; }));
    controlShift(kT);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return owner->requests() >= 2; }));
    ASSERT_TRUE(busAnswers());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return toastShows(); }));
    TestSupport::keepRootScreenshot(QStringLiteral("app-silent-owner-text-toast"));
    EXPECT_EQ(programClientWindows().size(), 1u) << "no second pin";

    // Its image, for the editor, the same.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !toastShows(); }));
    controlShift(kE);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return owner->requests() >= 3; }));
    ASSERT_TRUE(busAnswers());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return toastShows(); }));
    EXPECT_FALSE(overlayShows());
    EXPECT_EQ(program.state(), QProcess::Running);
}

} // namespace
