#include "support/AgentProcess.h"
#include "support/TestSupport.h"
#include "support/x11/X11DesktopTest.h"

#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using TestSupport::runAgent;

namespace {

// openbox (a reparenting EWMH window manager that composites nothing) with an
// xterm, optionally with picom compositing everything.
class AgentOnOpenbox : public TestSupport::X11DesktopTest {
protected:
    void SetUp() override
    {
        X11DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(startWindowManager());
    }
    void TearDown() override
    {
        xterm.reset();
        X11DesktopTest::TearDown();
    }

    QByteArray windowClass(xcb_window_t window) const
    {
        xcb_connection_t* c = server->connection();
        TestSupport::XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
        return reply ? QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                   xcb_get_property_value_length(reply.get()))
                     : QByteArray();
    }

    // Starts the terminal and waits until the window manager manages and focuses it.
    xcb_window_t startTerminal()
    {
        xterm = std::make_unique<TestSupport::DesktopProcess>(
            "xterm", QStringList { "-geometry", "60x12+200+150", "-e", "sh", "-c", "echo vistel; sleep 600" });
        xcb_window_t window = 0;
        TestSupport::waitUntil(
            [&] {
                const auto active = server->property32(server->root(), "_NET_ACTIVE_WINDOW");
                window = active.empty() ? 0 : active.front();
                return window != 0 && windowClass(window).contains("XTerm");
            },
            kDesktopStartMs);
        return window;
    }

    // The root's pixels in the window's frame, read straight from the server.
    QImage independentRead(const QRect& rootRect) const
    {
        xcb_connection_t* c = server->connection();
        TestSupport::XcbReply<xcb_get_image_reply_t> reply(xcb_get_image_reply(c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, server->root(), int16_t(rootRect.x()), int16_t(rootRect.y()),
                uint16_t(rootRect.width()), uint16_t(rootRect.height()), ~0u),
            nullptr));
        if (!reply) {
            return {};
        }
        QImage image(xcb_get_image_data(reply.get()), rootRect.width(), rootRect.height(), QImage::Format_RGB32);
        return image.copy().convertToFormat(QImage::Format_ARGB32);
    }

    // Waits until the terminal has drawn everything: two reads in a row agree.
    QImage settledRead(const QRect& rootRect) const
    {
        QImage previous;
        QImage current = independentRead(rootRect);
        TestSupport::waitUntil([&] {
            previous = current;
            TestSupport::waitUntil([] { return false; }, 100);
            current = independentRead(rootRect);
            return !current.isNull() && current == previous;
        });
        return current;
    }

    static QRect rootRect(const QJsonObject& window)
    {
        const QJsonArray f = window.value("frame").toArray();
        return QRect(f.at(0).toInt(), f.at(1).toInt(), f.at(2).toInt(), f.at(3).toInt());
    }

    // Captures the terminal by id and as the frontmost window; both give its frame's pixels.
    void expectCapturesMatchTheScreen(xcb_window_t terminal)
    {
        const QStringList byIDArguments
            = { "capture", "--target", "window-id", "--window-id", QString::number(terminal), "--out", "byid.png" };
        // A first capture tells where the frame is; the terminal (and a
        // compositor's fade) may still be drawing, so the captures compared
        // come once the screen there has settled.
        auto run = runAgent(byIDArguments, dir.path());
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        const QRect frame = rootRect(run.outJson().value("target").toObject().value("window").toObject());
        ASSERT_GT(frame.width(), 0);
        const QImage reference = settledRead(frame);
        run = runAgent(byIDArguments, dir.path());
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        const QJsonObject target = run.outJson().value("target").toObject();
        EXPECT_EQ(target.value("captureMode").toString(), "window");
        EXPECT_EQ(rootRect(target.value("window").toObject()), frame);
        const QImage byID = QImage(dir.filePath("byid.png")).convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(byID.size(), frame.size());
        EXPECT_TRUE(byID == reference);

        run = runAgent({ "capture", "--target", "frontmost-window", "--out", "front.png" }, dir.path());
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_EQ(run.outJson().value("target").toObject().value("windowID").toInteger(), qint64(terminal));
        EXPECT_TRUE(QImage(dir.filePath("front.png")).convertToFormat(QImage::Format_ARGB32) == reference);

        // Partly covered by a window that takes no focus: the terminal repaints the hidden part into
        // its own pixels.
        const xcb_window_t cover
            = server->createWindow(QRect(frame.x() + 20, frame.y() + 10, frame.width() / 2, frame.height() / 2),
                0xff00ff, { true, false, true });
        run = runAgent({ "capture", "--window-id", QString::number(terminal), "--out", "covered.png" }, dir.path());
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_TRUE(QImage(dir.filePath("covered.png")).convertToFormat(QImage::Format_ARGB32) == reference);
        xcb_destroy_window(server->connection(), cover);
        server->sync();
    }

    std::unique_ptr<TestSupport::DesktopProcess> xterm;
    QTemporaryDir dir;
};

} // namespace

TEST_F(AgentOnOpenbox, WindowCapturesWithoutACompositorMatchTheScreen)
{
    const xcb_window_t terminal = startTerminal();
    ASSERT_NE(terminal, 0u);
    expectCapturesMatchTheScreen(terminal);
}

TEST_F(AgentOnOpenbox, WindowCapturesUnderPicomMatchTheScreen)
{
    ASSERT_TRUE(startCompositor());
    const xcb_window_t terminal = startTerminal();
    ASSERT_NE(terminal, 0u);
    expectCapturesMatchTheScreen(terminal);
}
