#include "Platform/KeyMapping.h"
#include "support/TestSupport.h"
#include "support/dbus/PrivateSessionBus.h"
#include "support/x11/RootScreenshot.h"
#include "support/x11/X11DesktopTest.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <xcb/randr.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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
        const xcb_window_t desktop = server->createWindow(QRect(0, 0, 3840, 1080), kDesktopColour);
        ASSERT_TRUE(startWindowManager());
        ASSERT_TRUE(TestSupport::waitUntil([&] { return isViewable(desktop); }));
    }

    // Stored settings beyond the copy key, as JSON members ending in a comma.
    void launch(const QByteArray& storedValues = {})
    {
        const QDir root(home.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("config/autostart")) && root.mkpath(QStringLiteral("config/vistel"))
            && root.mkpath(QStringLiteral("data")) && root.mkpath(QStringLiteral("run")));
        QFile::setPermissions(
            root.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        write(root.filePath(QStringLiteral("config/autostart/vistel.desktop")),
            "[Desktop Entry]\nType=Application\nName=vistel\nExec=vistel\n");
        write(root.filePath(QStringLiteral("config/vistel/defaults.json")),
            R"({"version": 1, "values": {)" + storedValues + R"(
                "clipboardHotkeyKeyCode": {"int": 36}, "clipboardHotkeyModifiers": {"int": 0},
                "clipboardHotkeyMigrated": {"bool": true}}})");

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("VISTEL_PLATFORM"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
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

    // The program's override-redirect windows of a monitor's size or more.
    std::vector<Panel> panels(Mapped mapped) const
    {
        return programWindows(mapped, [](QSize size) { return size.width() >= 1920 && size.height() >= 1080; });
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

    // What the whole desktop shows, row by row; empty when it cannot be read.
    std::vector<quint32> desktopPixels() const
    {
        xcb_connection_t* c = server->connection();
        TestSupport::XcbReply<xcb_get_image_reply_t> image(xcb_get_image_reply(c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, server->root(), 0, 0, kDesktopWidth, kDesktopHeight, ~0U),
            nullptr));
        if (!image || xcb_get_image_data_length(image.get()) < kDesktopWidth * kDesktopHeight * 4) {
            return {};
        }
        const auto* pixels = reinterpret_cast<const quint32*>(xcb_get_image_data(image.get()));
        return std::vector<quint32>(pixels, pixels + kDesktopWidth * kDesktopHeight);
    }

    // The editor's main toolbar: a long light strip (the frozen desktop has
    // nothing that light, the loupe's card is far shorter).
    bool editorToolbarShows() const
    {
        const std::vector<quint32> pixels = desktopPixels();
        if (pixels.empty()) {
            return false;
        }
        for (int y = 0; y < kDesktopHeight; ++y) {
            int run = 0;
            for (int x = 0; x < kDesktopWidth; ++x) {
                const quint32 p = pixels[size_t(y * kDesktopWidth + x)];
                const int r = (p >> 16) & 0xff;
                const int g = (p >> 8) & 0xff;
                const int b = p & 0xff;
                const bool light
                    = r >= 225 && g >= 225 && b >= 225 && std::max({ r, g, b }) - std::min({ r, g, b }) <= 8;
                run = light ? run + 1 : 0;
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

    void doubleTapControl() const
    {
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
        xcb_connection_t* c = server->connection();
        TestSupport::XcbReply<xcb_get_image_reply_t> image(xcb_get_image_reply(c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, server->root(), int16_t(at.x()), int16_t(at.y()), 1, 1, ~0U),
            nullptr));
        if (!image || xcb_get_image_data_length(image.get()) < 4) {
            return 0;
        }
        return *reinterpret_cast<const quint32*>(xcb_get_image_data(image.get())) & 0xffffff;
    }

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
        ASSERT_TRUE(TestSupport::waitUntil([&] { return editorToolbarShows(); }, 15000));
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
        ASSERT_TRUE(TestSupport::waitUntil(
            [&] {
                const QMimeData* data = QGuiApplication::clipboard()->mimeData();
                return data && (type.isEmpty() ? data->text().toUtf8() == bytes : data->data(type) == bytes);
            },
            10000));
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

    // The program's windows that the window manager lists, as they stand.
    std::vector<QSize> programClientWindows() const
    {
        std::vector<QSize> sizes;
        xcb_connection_t* c = server->connection();
        TestSupport::XcbReply<xcb_get_property_reply_t> list(xcb_get_property_reply(c,
            xcb_get_property(c, 0, server->root(), server->atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 1024),
            nullptr));
        if (!list) {
            return sizes;
        }
        const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
        for (int i = 0; i < xcb_get_property_value_length(list.get()) / 4; ++i) {
            TestSupport::XcbReply<xcb_get_property_reply_t> pid(xcb_get_property_reply(
                c, xcb_get_property(c, 0, windows[i], server->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr));
            TestSupport::XcbReply<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(c, xcb_get_geometry(c, windows[i]), nullptr));
            if (pid && geometry && isViewable(windows[i]) && xcb_get_property_value_length(pid.get()) == 4
                && *static_cast<const quint32*>(xcb_get_property_value(pid.get())) == quint32(program.processId())) {
                sizes.emplace_back(geometry->width, geometry->height);
            }
        }
        return sizes;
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
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !clipboardPng().isEmpty(); }, 15000));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !overlayShows(); }, 15000));
    const QByteArray copied = clipboardPng();
    const QImage image = QImage::fromData(copied, "PNG");
    ASSERT_EQ(image.size(), selection.size());
    // The frozen desktop with the drawn rectangle on it, and nothing of ours.
    EXPECT_EQ(image.pixel(10, 10) & 0xffffff, kDesktopColour);
    EXPECT_EQ(image.pixel(150, 120) & 0xffffff, kDesktopColour);
    EXPECT_NE(image.pixel(80, 110) & 0xffffff, kDesktopColour) << "no rectangle edge at its left side";

    ASSERT_TRUE(TestSupport::waitUntil([&] { return historyFiles().size() == 1; }, 10000));
    QFile entry(historyFolder.filePath(historyFiles().first()));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_EQ(entry.readAll(), copied);

    // Escape: nothing is copied or kept.
    doubleTapControl();
    ASSERT_TRUE(overlayShowsWithKeyboard());
    ASSERT_NO_FATAL_FAILURE(selectAndWaitForEditor(QRect(600, 200, 250, 250)));
    tap(kEscape);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !overlayShows(); }, 15000));
    EXPECT_EQ(clipboardPng(), copied);
    EXPECT_EQ(historyFiles().size(), 1);

    // And the next capture after both works the same.
    doubleTapControl();
    ASSERT_TRUE(overlayShowsWithKeyboard());
    const QRect second(100, 500, 200, 120);
    ASSERT_NO_FATAL_FAILURE(selectAndWaitForEditor(second));
    tap(kReturn);
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return QImage::fromData(clipboardPng(), "PNG").size() == second.size(); }, 15000));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return historyFiles().size() == 2; }, 10000));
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
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return QImage::fromData(clipboardPng(), "PNG").size() == selection.size(); }, 15000));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return historyFiles().size() == 1; }, 10000));
}

TEST_F(CaptureRoadX11, AMonitorChangeCancelsASelectionButLeavesAnEditorOpen)
{
    ASSERT_NO_FATAL_FAILURE(launch());
    doubleTapControl();
    ASSERT_TRUE(overlayShowsWithKeyboard());
    ASSERT_TRUE(server->setUpTwoMonitors());
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !overlayShows(); }, 15000));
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
    EXPECT_TRUE(TestSupport::waitUntil([&] { return editorToolbarShows(); }, 15000));
    // The window manager moves the keyboard away as the monitor goes; the
    // editor's panel takes it back.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return overlayHasKeyboardFocus(); }, 15000));
    tap(kReturn);
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return QImage::fromData(clipboardPng(), "PNG").size() == selection.size(); }, 15000));
    const QImage image = QImage::fromData(clipboardPng(), "PNG");
    EXPECT_EQ(image.pixel(10, 10) & 0xffffff, kDesktopColour);
    EXPECT_EQ(image.pixel(290, 190) & 0xffffff, kDesktopColour);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !overlayShows(); }, 15000));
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
    ASSERT_TRUE(TestSupport::waitUntil([&] { return isRed(rootPixel(ring)); }, 15000));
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
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !overlayShows(); }, 15000));

    // Text on the clipboard: the toast, no editor.
    ASSERT_NO_FATAL_FAILURE(copyWithXclip("no picture here"));
    controlShift(kE);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return toastShows(); }, 15000));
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
    const std::vector<QSize> pins = programClientWindows();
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
    ASSERT_TRUE(TestSupport::waitUntil([&] { return historyEntries(QStringLiteral("txt")).size() == 1; }, 15000));
    RecordProperty("textToHistoryMs", int(sinceCopy.elapsed()));
    QFile entry(historyFolder.filePath(historyEntries(QStringLiteral("txt")).first()));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_EQ(entry.readAll(), "copied words");

    ASSERT_NO_FATAL_FAILURE(copyWithXclip("#1E90FF"));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return historyEntries(QStringLiteral("color")).size() == 1; }, 15000));
    EXPECT_EQ(historyEntries(QStringLiteral("txt")).size(), 1) << "a colour code is not kept as text";

    const QString shot = writePng(QStringLiteral("shot.png"), QSize(8, 8), 0x123456);
    ASSERT_NO_FATAL_FAILURE(
        copyWithXclip(QUrl::fromLocalFile(shot).toEncoded() + "\r\n", QStringLiteral("text/uri-list")));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return historyEntries(QStringLiteral("fileref")).size() == 1; }, 15000));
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

    // Whether a client grabs the keyboard (an open menu does): our own grab fails.
    bool keyboardGrabbed() const
    {
        xcb_connection_t* c = server->connection();
        TestSupport::XcbReply<xcb_grab_keyboard_reply_t> grab(xcb_grab_keyboard_reply(c,
            xcb_grab_keyboard(c, 0, server->root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr));
        if (grab && grab->status == XCB_GRAB_STATUS_SUCCESS) {
            xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
            server->sync();
            return false;
        }
        return true;
    }

    // As a user does: a click on the tray icon (once the tray holds it) opens
    // the menu, the arrow keys go down to the history item and Return chooses it.
    [[nodiscard]] std::optional<ProgramWindow> openHistoryFromTheTrayMenu()
    {
        const bool menuOpen = TestSupport::waitUntil(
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
                return TestSupport::waitUntil(
                    [&] {
                        return programWindow([](const ProgramWindow& w) {
                            return w.onRoot && w.geometry.height() > 150 && w.geometry.width() < 800;
                        }) && keyboardGrabbed();
                    },
                    3000);
            },
            30000);
        if (!menuOpen) {
            ADD_FAILURE() << "no tray menu";
            return std::nullopt;
        }
        // The history item is the seventh: six capture items, then a separator.
        for (int i = 0; i < 7; ++i) {
            tap(keyAt(KeyMapping::kVK_DownArrow));
        }
        tap(kReturn);
        std::optional<ProgramWindow> dialog;
        if (!TestSupport::waitUntil([&] { return (dialog = historyDialog()).has_value(); }, 15000)) {
            ADD_FAILURE() << "no history dialog";
        }
        return dialog;
    }

    std::unique_ptr<TestSupport::DesktopProcess> tray;
};

TEST_F(HistoryPanelRoadX11, TheHistoryFromTheTrayMenuTakesTheKeyboardAndStaysOutOfACaptureThatConfirmsWithReturn)
{
    tray = std::make_unique<TestSupport::DesktopProcess>("trayer",
        QStringList { "--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "96", "--height", "24",
            "--SetDockType", "true", "--SetPartialStrut", "true" });
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            xcb_connection_t* c = server->connection();
            TestSupport::XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
                c, xcb_get_selection_owner(c, server->atom("_NET_SYSTEM_TRAY_S0")), nullptr));
            return owner && owner->owner != XCB_NONE;
        },
        20000));
    ASSERT_NO_FATAL_FAILURE(launch(R"("historyCacheEnabled": {"bool": true},)"));

    // Escape closes it: it has the keyboard.
    std::optional<ProgramWindow> dialog = openHistoryFromTheTrayMenu();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return hasKeyboardFocus(dialog->window); }, 10000));
    tap(kEscape);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !historyDialog(); }));

    // A capture while it is open: not in the frozen picture, and Return confirms.
    dialog = openHistoryFromTheTrayMenu();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return hasKeyboardFocus(dialog->window); }, 10000));
    doubleTapControl();
    ASSERT_TRUE(overlayShowsWithKeyboard());
    EXPECT_FALSE(historyDialog()) << "taken off the screen for the grab";
    const QRect selection(dialog->geometry.center().x() - 200, dialog->geometry.top() + 20, 400, 300);
    ASSERT_NO_FATAL_FAILURE(selectAndWaitForEditor(selection));
    ASSERT_TRUE(overlayHasKeyboardFocus());
    tap(kReturn);
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return QImage::fromData(clipboardPng(), "PNG").size() == selection.size(); }, 15000));
    const QImage image = QImage::fromData(clipboardPng(), "PNG");
    // Where the dialog was: the desktop.
    EXPECT_EQ(image.pixel(200, 100) & 0xffffff, kDesktopColour);
    EXPECT_EQ(image.pixel(20, 20) & 0xffffff, kDesktopColour);
    EXPECT_TRUE(TestSupport::waitUntil([&] { return !overlayShows(); }, 15000));
}

} // namespace
