#include "History/Panel/QtHistoryPanelPointer.h"
#include "History/Preview/TextQRCodeWindowController.h"
#include "Platform/GlobalInputMonitor.h"
#include "UI/FloatingWindowStack.h"
#include "UI/X11/X11WindowHints.h"
#include "support/TestSupport.h"
#include "support/x11/X11DesktopTest.h"
#include "support/x11/XdoTool.h"

#include <QGuiApplication>
#include <QLabel>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// The test's own connection is the window manager here, so that the moment
// a reparenting manager passes through on every new window can be held: the
// window is already in its frame, and the frame is still 1 x 1. Openbox does
// the same, only too briefly to be caught on purpose.
class QRWindowFrameX11Test : public TestSupport::X11DesktopTest {
protected:
    void SetUp() override
    {
        X11DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        xcb_connection_t* c = server->connection();
        const quint32 redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        TestSupport::XcbReply<xcb_generic_error_t> refused(xcb_request_check(
            c, xcb_change_window_attributes_checked(c, server->root(), XCB_CW_EVENT_MASK, &redirect)));
        ASSERT_FALSE(refused) << "another window manager runs";
        desktopInput = GlobalInputMonitorFactory::make();
        pointer = std::make_unique<QtHistoryPanelPointer>(desktopInput.get());
        xdotool({ "mousemove", "5", "1070" });
    }
    void TearDown() override
    {
        if (TextQRCodeWindowController* qr = TextQRCodeWindowController::current()) {
            qr->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (frame) {
            xcb_destroy_window(server->connection(), frame);
            server->sync();
        }
        X11DesktopTest::TearDown();
    }

    // Takes the map request of the window and maps it inside a frame of 1 x 1
    // at the place it asked for.
    bool frameAtOnePixel(xcb_window_t client, QPoint at)
    {
        xcb_connection_t* c = server->connection();
        const bool asked = TestSupport::waitUntil([&] {
            while (TestSupport::XcbReply<xcb_generic_event_t> event { xcb_poll_for_event(c) }) {
                if ((event->response_type & 0x7f) == XCB_MAP_REQUEST
                    && reinterpret_cast<xcb_map_request_event_t*>(event.get())->window == client) {
                    return true;
                }
            }
            return false;
        });
        if (!asked) {
            return false;
        }
        frame = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, frame, server->root(), int16_t(at.x()), int16_t(at.y()), 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_reparent_window(c, client, frame, 0, 0);
        xcb_map_window(c, client);
        xcb_map_window(c, frame);
        // The extents come before the frame has its size, as openbox sends them.
        server->setProperty32(client, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, { 0, 0, 0, 0 });
        server->sync();
        return true;
    }

    // The frame takes the window's size. The window neither moved nor changed
    // its size, so nothing is said to it.
    void growFrame(const QRect& rootRect)
    {
        const quint32 size[] = { quint32(rootRect.width()), quint32(rootRect.height()) };
        xcb_configure_window(server->connection(), frame, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        server->sync();
    }

    std::unique_ptr<GlobalInputMonitor> desktopInput;
    std::unique_ptr<QtHistoryPanelPointer> pointer;
    xcb_window_t frame = 0;
};

} // namespace

// Something of the program asks where the window is while it sits in the frame
// of 1 x 1 (Qt then measures its frame and keeps the figure). Once the frame has
// grown, a click on the code keeps the window and one beside it closes it.
TEST_F(QRWindowFrameX11Test, AClickOnTheCodeKeepsTheWindowWhateverTheFrameMeasuredAtFirst)
{
    TextQRCodeWindowController::present(
        QStringLiteral("https://example.org/a"), QGuiApplication::primaryScreen(), pointer.get());
    TextQRCodeWindowController* qr = TextQRCodeWindowController::current();
    ASSERT_NE(qr, nullptr);
    QWidget* window = qr->window();
    const auto client = xcb_window_t(window->winId());
    const QRect placed = window->geometry();
    ASSERT_TRUE(frameAtOnePixel(client, placed.topLeft()));
    // The one pixel the frame shows is drawn: Qt has heard of the new parent.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return window->windowHandle()->isExposed(); }));
    // Qt measures the frame now, from the parent of 1 x 1.
    ASSERT_EQ(window->frameGeometry().size(), QSize(1, 1));
    growFrame(placed);
    X11WindowHints::syncWithServer();
    QCoreApplication::processEvents();
    ASSERT_EQ(window->geometry(), placed);

    int presses = 0;
    const auto watch = pointer->monitorPresses([&](HistoryPanelPointer::Button, QPointF) { ++presses; });
    const QPoint inside = qr->codeView()->mapToGlobal(qr->codeView()->rect().center());
    EXPECT_EQ(FloatingWindowStack::shared().windowAt(inside), window);
    xdotool({ "mousemove", QString::number(inside.x()), QString::number(inside.y()), "click", "1" });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return presses == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(TextQRCodeWindowController::current(), qr) << "a click on the code keeps the window";

    xdotool({ "mousemove", QString::number(placed.right() + 60), QString::number(placed.center().y()), "click", "1" });
    EXPECT_TRUE(TestSupport::waitUntil([] { return TextQRCodeWindowController::current() == nullptr; }));
}
