/*
 * Runs the agent's commands against a private X server and checks their exit codes, JSON replies
 * and PNG files. One server serves the whole suite, while each test paints its own windows, syncs
 * so that the agent's connection can see them, runs the agent and reads the images back from a
 * temporary directory. Tests place windows in root pixels, but the agent answers in global points
 * whose origin is the primary monitor's corner, so at scale 1 a root x is the global x plus 1920.
 * The last two tests change the scale through the environment or X resources and check how points
 * then map to pixels.
 */
#include "support/AgentProcess.h"
#include "support/x11/X11DesktopTest.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using TestSupport::runAgent;

namespace {

constexpr quint32 red = 0xff0000, green = 0x00ff00, blue = 0x0000ff;

// Adds full alpha, so 0xff0000 becomes 0xffff0000 and can be compared directly with a pixel of the
// ARGB32 images that png() returns.
QRgb rgb(quint32 colour)
{
    return 0xff000000u | colour;
}

// Two monitors (the primary at root x=1920, one left of it) and windows the
// tests paint; the agent sees them through its own X connection.
class AgentCaptureX11 : public ::testing::Test {
protected:
    // The order matters: nothing may touch an X server until it is known to be the private one,
    // and the monitors can only be laid out over a working connection.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(TestSupport::onPrivateXvfb()) << "run under scripts/xvfb";
        server = new TestSupport::X11TestServer();
        ASSERT_TRUE(server->isConnected());
        ASSERT_TRUE(server->setUpTwoMonitors());
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    // The server outlives each test, so windows left here would show up in the next test's pixels
    // and window lists.
    void TearDown() override { server->destroyWindows(); }

    // Takes the rectangle in root pixels, so windows meant for the primary monitor add 1920 to x.
    // Callers sync after the last window, before the agent starts.
    xcb_window_t window(QRect rootRect, quint32 colour, const QByteArray& appClass, const QByteArray& title)
    {
        TestSupport::X11TestServer::WindowOptions options;
        options.compositeRedirect = true;
        const xcb_window_t w = server->createWindow(rootRect, colour, options);
        // WM_CLASS holds two strings, instance then class, each ended by a NUL. The NULs are
        // appended as one-byte arrays because a plain literal would stop at the first one. The
        // agent reports the class part as the owner name.
        server->setString(w, "WM_CLASS", "STRING", "inst" + QByteArray(1, '\0') + appClass + QByteArray(1, '\0'));
        server->setString(w, "_NET_WM_NAME", "UTF8_STRING", title);
        return w;
    }

    // Reads a file the agent wrote relative to the test's directory. A missing or unreadable file
    // gives a null image, which fails the size checks. The conversion fixes the format so that
    // pixels compare exactly with rgb().
    QImage png(const QString& name) const { return QImage(dir.filePath(name)).convertToFormat(QImage::Format_ARGB32); }

    static inline TestSupport::X11TestServer* server = nullptr;
    // Belongs to one test, as gtest builds a new fixture object for each, so output names can
    // repeat between tests.
    QTemporaryDir dir;
};

} // namespace

// The primary comes first, with index 0 and its corner at the origin, although it sits at x 1920
// in the root. The other monitor starts at root x 0, hence at 0 - 1920 = -1920.
TEST_F(AgentCaptureX11, DisplaysListsBothMonitorsInGlobalPoints)
{
    const auto run = runAgent({ "displays" });
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QJsonObject doc = run.outJson();
    EXPECT_EQ(doc.value("coordinateSpace").toString(), "global-cg");
    EXPECT_TRUE(doc.value("screenRecordingPermission").toBool());
    const QJsonArray displays = doc.value("displays").toArray();
    ASSERT_EQ(displays.size(), 2);
    const QJsonObject primary = displays.at(0).toObject();
    EXPECT_EQ(primary.value("screenIndex").toInt(), 0);
    EXPECT_EQ(primary.value("displayID").toInteger(), qint64(server->firstOutput()));
    EXPECT_EQ(primary.value("rect").toArray(), (QJsonArray { 0, 0, 1920, 1080 }));
    EXPECT_EQ(primary.value("scale").toDouble(), 1.0);
    const QJsonObject left = displays.at(1).toObject();
    EXPECT_EQ(left.value("screenIndex").toInt(), 1);
    EXPECT_EQ(left.value("rect").toArray(), (QJsonArray { -1920, 0, 1920, 1080 }));
}

TEST_F(AgentCaptureX11, ScreenAndRectCapturesWriteTheScreensPixels)
{
    // Covers x 100 to 299 and y 100 to 199 of the primary monitor, so pixel (150, 150) of its
    // capture is red. The green window lies at the same kind of offset on the left monitor, at
    // global x 300 - 1920 = -1620.
    window(QRect(1920 + 100, 100, 200, 100), red, "Painter", "Red");
    window(QRect(300, 200, 200, 100), green, "Painter", "Green");
    server->sync();

    // The test never makes the "shots" directory, so the capture succeeds only if the agent
    // creates it.
    auto run = runAgent({ "capture", "--target", "fullscreen", "--out", "shots/screen.png" }, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    QImage image = png("shots/screen.png");
    ASSERT_EQ(image.size(), QSize(1920, 1080));
    EXPECT_EQ(image.pixel(150, 150), rgb(red));
    QJsonObject target = run.outJson().value("target").toObject();
    EXPECT_EQ(target.value("type").toString(), "screen");
    EXPECT_EQ(target.value("screenIndex").toInt(), 0);
    EXPECT_EQ(run.outJson().value("image").toObject().value("width").toInt(), 1920);

    // On the monitor left of the primary: negative global x.
    run = runAgent({ "capture", "--target", "region", "--rect", "-1620,200,200,100", "--out", "left.png" }, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    image = png("left.png");
    ASSERT_EQ(image.size(), QSize(200, 100));
    // The requested rectangle is exactly the green window, so checking two opposite corners
    // catches a shift of even one pixel in either direction.
    EXPECT_EQ(image.pixel(0, 0), rgb(green));
    EXPECT_EQ(image.pixel(199, 99), rgb(green));
    target = run.outJson().value("target").toObject();
    EXPECT_EQ(target.value("type").toString(), "rect");
    EXPECT_EQ(target.value("screenIndex").toInt(), 1);
    EXPECT_EQ(target.value("rect").toArray(), (QJsonArray { -1620, 200, 200, 100 }));

    run = runAgent({ "capture", "--screen-index", "1", "--out", "second.png" }, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // Pixel (400, 250) counts from the left monitor's own corner and falls inside the green
    // window, which spans x 300 to 499 and y 200 to 299.
    EXPECT_EQ(png("second.png").pixel(400, 250), rgb(green));
}

TEST_F(AgentCaptureX11, CaptureFailuresNameTheirCause)
{
    // Each case fails for a different reason. The first rectangle runs from x 1800 to 2100 and so
    // crosses the primary's right edge at 1920; the index and the ids match no screen or window of
    // this setup.
    const struct {
        QStringList arguments;
        QString message;
    } cases[] = {
        { { "--rect", "1800,0,300,100" }, "Rect must fit inside one display" },
        { { "--screen-index", "5" }, "No screen found at index 5" },
        { { "--display-id", "7" }, "No screen found for display id 7" },
        { { "--window-id", "4242" }, "Window capture failed; the window is gone" },
        { { "--target", "frontmost-window" }, "No frontmost application is available" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // All cases share one output name. That works because a failed capture must leave no file
        // behind, which is checked after every run.
        const auto run = runAgent(QStringList { "capture", "--out", "x.png" } + c.arguments, dir.path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.errorMessage(), c.message);
        EXPECT_FALSE(QFile::exists(dir.filePath("x.png")));
    }
    // Without an X server the texts say so.
    QProcessEnvironment nowhere = QProcessEnvironment::systemEnvironment();
    // Only the agent's environment changes; the test keeps its own connection. The window id is
    // the one used above, so the different message comes from the display alone.
    nowhere.insert("DISPLAY", ":4242");
    const auto run = runAgent({ "capture", "--window-id", "4242", "--out", "x.png" }, dir.path(), nowhere);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errorMessage(), "Window capture failed; no X display is available");
}

TEST_F(AgentCaptureX11, WindowsAreListedFrontToBackAndCapturedByID)
{
    const xcb_window_t back = window(QRect(1920 + 100, 100, 300, 200), red, "Editor", "notes.txt - Editor");
    const xcb_window_t front = window(QRect(1920 + 600, 100, 300, 200), blue, "Viewer", "photo");
    // No window manager runs here, so the test publishes the stacking order itself. The order is
    // bottom to top, and the agent's list must come out reversed, with the front window at index
    // 0.
    server->setClientStacking({ back, front });
    server->sync();

    auto run = runAgent({ "windows" });
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    QJsonObject doc = run.outJson();
    ASSERT_EQ(doc.value("count").toInt(), 2);
    const QJsonArray windows = doc.value("windows").toArray();
    const QJsonObject first = windows.at(0).toObject();
    EXPECT_EQ(first.value("windowID").toInteger(), qint64(front));
    EXPECT_EQ(first.value("ownerName").toString(), "Viewer");
    EXPECT_EQ(first.value("title").toString(), "photo");
    EXPECT_EQ(first.value("index").toInt(), 0);
    // Root x 1920 + 600 comes back as global x 600.
    EXPECT_EQ(first.value("frame").toArray(), (QJsonArray { 600, 100, 300, 200 }));
    EXPECT_EQ(first.value("captureCommand").toString(),
        QStringLiteral("vistel agent capture --target window-id --window-id %1 --out shot.png").arg(front));
    EXPECT_EQ(windows.at(1).toObject().value("windowID").toInteger(), qint64(back));

    // The alias reports the command's main name, and the owner filter ignores case and accepts a
    // part of the name: "EDIT" finds "Editor" and leaves out "Viewer".
    run = runAgent({ "list-windows", "--owner", "EDIT" });
    doc = run.outJson();
    EXPECT_EQ(doc.value("command").toString(), "agent windows");
    ASSERT_EQ(doc.value("count").toInt(), 1);
    EXPECT_EQ(doc.value("windows").toArray().at(0).toObject().value("windowID").toInteger(), qint64(back));
    // An empty owner is still a filter and matches nothing; it does not mean that every window is
    // wanted.
    EXPECT_EQ(runAgent({ "windows", "--owner=" }).outJson().value("count").toInt(), 0);
    EXPECT_EQ(runAgent({ "windows", "--limit=1" }).outJson().value("count").toInt(), 1);

    // An id alone is enough to choose a window capture, without a target option.
    run = runAgent({ "capture", "--window-id", QString::number(back), "--out", "back.png" }, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QImage image = png("back.png");
    ASSERT_EQ(image.size(), QSize(300, 200));
    // The centre of the 300 by 200 image, counted from the window's corner and not from the
    // screen's.
    EXPECT_EQ(image.pixel(150, 100), rgb(red));
    const QJsonObject target = run.outJson().value("target").toObject();
    EXPECT_EQ(target.value("captureMode").toString(), "window");
    EXPECT_EQ(target.value("type").toString(), "window-id");
    EXPECT_EQ(target.value("window").toObject().value("title").toString(), "notes.txt - Editor");
}

TEST_F(AgentCaptureX11, PointerAndFocusPickTheirTargets)
{
    const xcb_window_t w = window(QRect(200, 300, 400, 200), green, "Painter", "left canvas");
    server->setClientStacking({ w });
    // Stands in for the window manager's focus report, which the frontmost-window capture below
    // depends on.
    server->setProperty32(server->root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, { w });
    server->sync();

    // The pointer over the window on the left monitor.
    server->warpPointer(300, 400);
    // With neither a target nor a rectangle, the agent captures the screen under the pointer.
    auto run = runAgent({ "capture", "--out", "mouse.png" }, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    QJsonObject target = run.outJson().value("target").toObject();
    EXPECT_EQ(target.value("type").toString(), "mouse-screen");
    EXPECT_EQ(target.value("screenIndex").toInt(), 1);
    // AppKit points: y measured upwards from the bottom of the primary display.
    EXPECT_EQ(target.value("cursorAppKitPoint").toArray(), (QJsonArray { 300 - 1920, 1080 - 400 }));

    run = runAgent({ "capture", "--target", "cursor-window", "--out", "cursor.png" }, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(run.outJson().value("target").toObject().value("windowID").toInteger(), qint64(w));
    EXPECT_EQ(png("cursor.png").pixel(10, 10), rgb(green));

    // An alias again: the reply names the target "frontmost-window".
    run = runAgent({ "capture", "--target", "active-window", "--out", "front.png" }, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(run.outJson().value("target").toObject().value("type").toString(), "frontmost-window");

    // Moves to (1000, 900) on the primary monitor, where no window lies; the green one is on the
    // left monitor.
    server->warpPointer(1920 + 1000, 900);
    run = runAgent({ "capture", "--target", "window-at-cursor", "--out", "none.png" }, dir.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errorMessage(), "No window found at cursor");
}

// One command captures, draws the marks and writes two files: the annotated image and, on request,
// the untouched capture.
TEST_F(AgentCaptureX11, RunCapturesThenAnnotatesAndKeepsTheRawShot)
{
    window(QRect(1920, 0, 400, 300), blue, "Painter", "blue");
    server->sync();
    QFile spec(dir.filePath("marks.json"));
    ASSERT_TRUE(spec.open(QIODevice::WriteOnly));
    spec.write(R"({"annotations":[{"type":"rect","rect":[10,10,50,50],"fill":true,"color":"#FF0000"}]})");
    // Closing flushes the spec to disk, which must happen before another process reads it.
    spec.close();

    auto run = runAgent(
        { "run", "--rect", "0,0,200,100", "-s", "marks.json", "-o", "out.png", "--shot-out", "raw.png" }, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    const QJsonObject doc = run.outJson();
    EXPECT_EQ(doc.value("command").toString(), "agent run");
    EXPECT_EQ(doc.value("input").toString(), "agent capture");
    EXPECT_EQ(doc.value("capture").toObject().value("type").toString(), "rect");
    // The option was given as a relative name, but the reply holds the full path.
    EXPECT_EQ(doc.value("shotOut").toString(), dir.filePath("raw.png"));
    EXPECT_EQ(png("raw.png").pixel(30, 30), rgb(blue));
    // The filled mark covers 10 to 60 in both directions, so (30, 30) turns red here and stays
    // blue in the raw shot, while (100, 80) lies outside the mark and keeps its colour.
    EXPECT_EQ(png("out.png").pixel(30, 30), rgb(red));
    EXPECT_EQ(png("out.png").pixel(100, 80), rgb(blue));

    // A spec for another image size fails after the capture; the raw shot stays.
    QFile::remove(dir.filePath("raw.png"));
    spec.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // The capture is 200 by 100, so a spec written for 10 by 10 cannot apply to it.
    spec.write(R"({"imageSize":[10,10],"annotations":[]})");
    spec.close();
    run = runAgent(
        { "run", "--rect", "0,0,200,100", "-s", "marks.json", "-o", "out2.png", "--shot-out", "raw.png" }, dir.path());
    EXPECT_EQ(run.exitCode, 1);
    // The earlier raw shot was removed above, so this file can only come from the failed run.
    EXPECT_TRUE(QFile::exists(dir.filePath("raw.png")));
    EXPECT_FALSE(QFile::exists(dir.filePath("out2.png")));
}

namespace {

// The scales Qt gives the screens (by name) under the environment.
QJsonObject qtScreenScales(const QProcessEnvironment& environment)
{
    // Qt settles its scaling when the application object starts, so each environment needs a
    // process of its own.
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QT_SCREEN_SCALES_PATH), QStringList());
    // The result needs no check: a helper that fails or hangs leaves no valid JSON, the object
    // comes back empty and the caller's size check fails.
    process.waitForFinished(30000);
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

} // namespace

TEST_F(AgentCaptureX11, DisplayScalesAreTheScalesQtGivesTheScreens)
{
    // An empty xftDpi means that the root window has no resource property at all, not one with an
    // empty value.
    struct Case {
        QByteArray xftDpi;
        std::vector<std::pair<QString, QString>> variables;
        double primaryScale;
    };
    // 144 dpi over the base of 96 gives 1.5, which the "Round" policy turns into 2. With high-dpi
    // scaling disabled the 192 dpi no longer count and only the factor 1.25 remains. In the last
    // case only the left screen is scaled by 3, so the primary stays at 1.
    const Case cases[] = {
        { {}, { { "QT_SCALE_FACTOR", "2" } }, 2 },
        { "144", {}, 1.5 },
        { "144", { { "QT_SCALE_FACTOR_ROUNDING_POLICY", "Round" } }, 2 },
        { "192", { { "QT_ENABLE_HIGHDPI_SCALING", "0" }, { "QT_SCALE_FACTOR", "1.25" } }, 1.25 },
        { "96", { { "QT_SCREEN_SCALE_FACTORS", "VistelLeft=3" } }, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xftDpi.toStdString() + " " + (c.variables.empty() ? "" : c.variables[0].first.toStdString()));
        if (c.xftDpi.isEmpty()) {
            xcb_delete_property(server->connection(), server->root(), server->atom("RESOURCE_MANAGER"));
            server->sync();
        } else {
            server->setString(server->root(), "RESOURCE_MANAGER", "STRING", "Xft.dpi:\t" + c.xftDpi + "\n");
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : c.variables) {
            environment.insert(name, value);
        }
        const QJsonObject expected = qtScreenScales(environment);
        ASSERT_EQ(expected.size(), 2);
        const auto run = runAgent({ "displays" }, QString(), environment);
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        const QJsonArray displays = run.outJson().value("displays").toArray();
        ASSERT_EQ(displays.size(), 2);
        // Checked against a fixed number as well as Qt's answer, so that a setting which reached
        // neither process would not pass as agreement.
        EXPECT_EQ(displays.at(0).toObject().value("scale").toDouble(), c.primaryScale);
        EXPECT_EQ(displays.at(0).toObject().value("scale").toDouble(), expected.value("VistelPrimary").toDouble());
        EXPECT_EQ(displays.at(1).toObject().value("scale").toDouble(), expected.value("VistelLeft").toDouble());
    }
    // The property sits on the root window, which destroyWindows() does not clear, and would
    // change the scale in later tests.
    xcb_delete_property(server->connection(), server->root(), server->atom("RESOURCE_MANAGER"));
    server->sync();
}

TEST_F(AgentCaptureX11, CapturesAtScaleTwoHaveTwiceThePixelsOfTheirPoints)
{
    // Red spans x 20 to 619 of the primary monitor in pixels and blue begins at 620, which puts
    // the colour change at the last column of the capture below.
    window(QRect(1920 + 20, 20, 600, 400), red, "Painter", "Red");
    window(QRect(1920 + 620, 20, 200, 400), blue, "Painter", "Blue");
    server->sync();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_SCALE_FACTOR", "2");

    // A display keeps its corner in pixels and halves its size, as Qt places screens.
    auto run = runAgent({ "displays" }, QString(), environment);
    const QJsonArray displays = run.outJson().value("displays").toArray();
    ASSERT_EQ(displays.size(), 2);
    EXPECT_EQ(displays.at(0).toObject().value("rect").toArray(), (QJsonArray { 0, 0, 960, 540 }));
    EXPECT_EQ(displays.at(1).toObject().value("rect").toArray(), (QJsonArray { -1920, 0, 960, 540 }));

    run = runAgent({ "capture", "--rect", "10,10,300.5,200", "--out", "rect.png" }, dir.path(), environment);
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    QImage image = png("rect.png");
    // 300.5 points times 2 is 601 pixels, so the half point adds a whole column. The capture
    // starts at pixel 20, and its column 600 is pixel 620, the first blue one.
    ASSERT_EQ(image.size(), QSize(601, 400));
    EXPECT_EQ(image.pixel(0, 0), rgb(red));
    // Point 310 is pixel 20 + 2 * 310 = 640 of the root: inside the blue window.
    EXPECT_EQ(image.pixel(600, 399), rgb(blue));
    EXPECT_EQ(run.outJson().value("target").toObject().value("scale").toDouble(), 2.0);

    run = runAgent({ "capture", "--target", "screen", "--out", "screen.png" }, dir.path(), environment);
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    // The display measures 960 by 540 points, and twice that gives back the monitor's full 1920 by
    // 1080 pixels.
    EXPECT_EQ(png("screen.png").size(), QSize(1920, 1080));
    EXPECT_EQ(run.outJson().value("image").toObject().value("width").toInt(), 1920);
}
