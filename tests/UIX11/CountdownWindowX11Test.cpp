/*
 * Checks who acts on Escape while a countdown runs: a menu or dialog of this process if it has the
 * keyboard, the countdown if another program has it. The fixture puts a foreign window on an X
 * server, starts a window manager and shares one input monitor and one press tracker between the
 * countdown and its own listener. Each case starts a new countdown, moves the keyboard, types
 * Escape and waits until the listener has heard the key and learned its receiver. Only then are
 * the callback counters and the windows judged.
 */
#include "UI/CountdownWindow.h"

#include "Platform/GlobalInputMonitor.h"
#include "Platform/OwnWindowPresses.h"
#include "support/TestSupport.h"
#include "support/x11/X11DesktopTest.h"
#include "support/x11/XdoTool.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr quint32 kOtherProgram = 0x3c6e91;

class CountdownX11 : public TestSupport::X11DesktopTest {
protected:
    void SetUp() override
    {
        X11DesktopTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's SetUp, so it has to be
        // asked for here before the server is used.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // Covers x 2400 to 3000 and y 200 to 600, so the click at (2700, 400) in the last case
        // lands in its middle. The pointer is parked outside it.
        otherProgram = server->createWindow(QRect(2400, 200, 600, 400), kOtherProgram);
        server->warpPointer(3600, 1000);
        ASSERT_TRUE(startWindowManager());
        input = GlobalInputMonitorFactory::make();
        ownPresses = OwnWindowPressesFactory::make();
        ASSERT_TRUE(input->isAvailable());
    }
    void TearDown() override
    {
        // A failed assertion can leave a countdown open. It was handed raw pointers to the monitor
        // and the press tracker, so it goes first, while both still live; deleting null does
        // nothing.
        delete CountdownWindow::current();
        watch.reset();
        X11DesktopTest::TearDown();
    }

    // A countdown as the delayed screenshot starts it, that does not run out
    // during the test.
    void startCountdown()
    {
        CountdownWindow::Options options;
        options.inputMonitor = input.get();
        options.ownPresses = ownPresses.get();
        // A tick takes ten minutes and each wait in this test gives up after 20 seconds, so
        // remaining() must still be 3 when it is checked.
        options.timing.tickMs = 600000;
        CountdownWindow::start(
            3, [this] { ++finishes; }, [this] { ++cancels; }, options);
        // The one it replaced has said so.
        cancels = 0;
        // Hears each key after the countdown, and learns where it went after it did.
        heard = 0;
        // Registered anew after each start, because the listener has to come behind the monitor of
        // the countdown just made.
        watch = input->addMonitor([this](const GlobalInputMonitor::Event& event) {
            if (event.kind == GlobalInputMonitor::Event::Kind::keyDown && event.isEscape) {
                // The count goes up in the answer, not at the key press, so a higher count means
                // the lookup is over too. Which window received the key does not matter here.
                ownPresses->findReceiver(
                    OwnWindowPresses::Kind::key, event.serverTimeMs, &context, [this](quintptr) { ++heard; });
            }
        });
    }
    // Escape typed through XTest, and handled by the countdown's rules.
    [[nodiscard]] bool typeEscape()
    {
        // Compares with the count before the key, so an earlier Escape cannot satisfy the wait.
        const int before = heard;
        xdotool({ "key", "Escape" });
        return TestSupport::waitUntil([&] { return heard > before; }, 20000);
    }
    // Asks the X server itself rather than Qt, which also works for the other program's window. A
    // failed request gives no reply and counts as no focus.
    bool hasKeyboardFocus(xcb_window_t window) const
    {
        xcb_connection_t* c = server->connection();
        TestSupport::XcbReply<xcb_get_input_focus_reply_t> focus(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return focus && focus->focus == window;
    }

    xcb_window_t otherProgram = 0;
    // Members are destroyed in reverse order, so the subscription below goes before the monitor it
    // came from.
    std::unique_ptr<GlobalInputMonitor> input;
    std::unique_ptr<OwnWindowPresses> ownPresses;
    std::unique_ptr<GlobalInputMonitor::Subscription> watch;
    QObject context;
    int heard = 0;
    int cancels = 0;
    int finishes = 0;
};

TEST_F(CountdownX11, EscapeToAMenuOrDialogOfOursIsTheirsAndInAnotherProgramCancels)
{
    struct Case {
        const char* name;
        // Opens a window of ours and returns it once it has the keyboard;
        // nothing when the keyboard is another program's.
        std::function<QPointer<QWidget>()> open;
        // Also tells what open must return: null when true, a window when false.
        bool cancels;
    };
    // The menu and the dialog are declared before the cases because the lambdas hold them by
    // reference.
    QMenu menu;
    menu.addAction(QStringLiteral("Copy"));
    menu.addAction(QStringLiteral("Close"));
    QMessageBox dialog(
        QMessageBox::Information, QStringLiteral("vistel"), QStringLiteral("A dialog of ours"), QMessageBox::Close);
    const std::vector<Case> cases {
        { "a context menu of ours",
            [&] {
                menu.popup(QPoint(800, 300));
                // A visible popup is not enough: until the keyboard grab is in place, a typed
                // Escape could still go to another window.
                const bool open = TestSupport::waitUntil(
                    [&] { return QApplication::activePopupWidget() == &menu && server->keyboardGrabbed(); }, 20000);
                return open ? QPointer<QWidget>(&menu) : QPointer<QWidget>();
            },
            false },
        { "a dialog of ours",
            [&] {
                // open() returns at once, where exec() would block the test in the dialog's own
                // loop.
                dialog.open();
                const bool open = TestSupport::waitUntil(
                    [&] {
                        return QApplication::activeWindow() == &dialog
                            && hasKeyboardFocus(xcb_window_t(dialog.winId()));
                    },
                    20000);
                return open ? QPointer<QWidget>(&dialog) : QPointer<QWidget>();
            },
            false },
        { "another program",
            [&] {
                xdotool({ "mousemove", "2700", "400" });
                xdotool({ "click", "1" });
                // EXPECT, since ASSERT cannot be used in a function that returns a value.
                EXPECT_TRUE(TestSupport::waitUntil([&] { return hasKeyboardFocus(otherProgram); }, 20000));
                return QPointer<QWidget>();
            },
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCountdown();
        // Turns null when the countdown is destroyed, which the checks below rely on; a raw
        // pointer would dangle.
        const QPointer<CountdownWindow> countdown = CountdownWindow::current();
        ASSERT_TRUE(countdown);
        const QPointer<QWidget> window = c.open();
        // A menu or dialog that timed out gives null where a window is due, so the case stops
        // before Escape is typed.
        ASSERT_EQ(window.isNull(), c.cancels) << "it did not take the keyboard";
        ASSERT_TRUE(typeEscape());
        if (c.cancels) {
            ASSERT_TRUE(TestSupport::waitUntil([&] { return cancels == 1 && !countdown; }, 20000));
            EXPECT_EQ(CountdownWindow::current(), nullptr);
            continue;
        }
        EXPECT_TRUE(TestSupport::waitUntil([&] { return !window->isVisible(); }, 20000)) << "Escape did not reach it";
        // Zero means something only because typeEscape has already waited for the key to pass the
        // countdown's monitor.
        EXPECT_EQ(cancels, 0);
        ASSERT_TRUE(countdown) << "the countdown was cancelled";
        EXPECT_EQ(CountdownWindow::current(), countdown.data());
        EXPECT_EQ(countdown->remaining(), 3);
    }
    // Not reset between cases, so this covers all of them.
    EXPECT_EQ(finishes, 0);
}

} // namespace
