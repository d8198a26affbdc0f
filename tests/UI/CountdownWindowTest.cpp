/*
 * Runs countdowns on real timers and checks that each ends exactly once, either finished or
 * cancelled. A fake input monitor plays the key presses heard from other programs, and key events
 * sent directly play those that reach the program's own windows. The running window is reached
 * through CountdownWindow::current(), which is null once its run is over. Outcomes are mostly
 * waited for, as a callback may come later than the press or tick that causes it.
 */
#include "UI/CountdownWindow.h"

#include "Platform/Fakes/FakeGlobalInputMonitor.h"
#include "UI/CountdownPlateView.h"
#include "support/TestSupport.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

// Counters rather than flags, so that a callback called twice shows as 2. The callbacks hold this
// by reference, so it has to outlive the countdown.
struct Outcome {
    int finishes = 0;
    int cancels = 0;
};

CountdownWindow::Options fastOptions(GlobalInputMonitor* monitor, int tickMs = 60)
{
    CountdownWindow::Options options;
    options.inputMonitor = monitor;
    options.timing.tickMs = tickMs;
    return options;
}

void start(int seconds, Outcome& outcome, const CountdownWindow::Options& options)
{
    CountdownWindow::start(
        seconds, [&outcome] { ++outcome.finishes; }, [&outcome] { ++outcome.cancels; }, options);
}

} // namespace

TEST(CountdownWindow, ShowsThreeTwoOneOnThePointersScreenThenFinishesOnceAfterHiding)
{
    FakeGlobalInputMonitor input;
    Outcome outcome;
    // Slow enough to see each digit, the finish delay as the user gets it.
    start(3, outcome, fastOptions(&input, 150));
    CountdownWindow* window = CountdownWindow::current();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(200, 200));
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    // screenAt() returns null when the pointer's position lies on no screen.
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    // QRect::center() works in whole pixels and gives 99 for a 200-pixel side starting at 0, where
    // QRectF gives 100, so both sides are converted first.
    EXPECT_EQ(QRectF(window->geometry()).center(), QRectF(screen->geometry()).center());
    EXPECT_FALSE(window->isActiveWindow());
    EXPECT_TRUE(window->testAttribute(Qt::WA_TransparentForMouseEvents)
        || window->windowFlags() & Qt::WindowTransparentForInput);

    std::vector<int> shown;
    QElapsedTimer sinceHidden;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        if (CountdownWindow* current = CountdownWindow::current()) {
            // The condition is polled many times per digit, so only a change is recorded: 3, 3, 2,
            // 2, 1 becomes 3, 2, 1.
            if (shown.empty() || shown.back() != current->plate()->digit()) {
                shown.push_back(current->plate()->digit());
            }
        } else if (!sinceHidden.isValid()) {
            // Starts at the first poll that finds the window gone, and the isValid() check keeps
            // later polls from restarting it.
            sinceHidden.start();
        }
        return outcome.finishes > 0;
    }));
    EXPECT_EQ(shown, (std::vector<int> { 3, 2, 1 }));
    EXPECT_GE(sinceHidden.elapsed(), 100) << "the capture must not start before the plate is gone";
    // Gives a second, wrongly queued finish the chance to arrive before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(outcome.finishes, 1);
    EXPECT_EQ(outcome.cancels, 0);
}

TEST(CountdownWindow, EscapeInAnotherProgramCancelsOnceAndIsNotTaken)
{
    FakeGlobalInputMonitor input;
    Outcome outcome;
    // Ticks of five seconds keep the countdown from finishing by itself before the presses are
    // handled.
    start(3, outcome, fastOptions(&input, 5000));
    ASSERT_EQ(input.monitorCount(), 1U);
    input.pressKey();
    EXPECT_NE(CountdownWindow::current(), nullptr) << "only Escape cancels";
    input.pressEscape();
    // Pressed again before the event loop runs, so a cancel that is still pending must not be
    // doubled.
    input.pressEscape();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome.cancels > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(outcome.cancels, 1);
    EXPECT_EQ(outcome.finishes, 0);
    EXPECT_EQ(CountdownWindow::current(), nullptr);
    EXPECT_EQ(input.monitorCount(), 0U) << "the monitor only watches while counting";
}

TEST(CountdownWindow, EscapeToAnotherWindowOfOursIsThatWindowsAndEscapeToThePlateCancels)
{
    Outcome outcome;
    // Without a monitor, only key events delivered to windows can reach the countdown.
    start(3, outcome, fastOptions(nullptr, 5000));
    struct KeyCounter : QWidget {
        int presses = 0;
        void keyPressEvent(QKeyEvent*) override { ++presses; }
    } other;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&other, &escape);
    EXPECT_EQ(other.presses, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(outcome.cancels, 0);
    ASSERT_NE(CountdownWindow::current(), nullptr);

    // Modifiers are not looked at.
    QKeyEvent toPlate(QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(QCoreApplication::sendEvent(CountdownWindow::current(), &toPlate));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return outcome.cancels == 1; }));
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&other, &again);
    // The countdown is over by now, and the other window still gets its Escape.
    EXPECT_EQ(other.presses, 2);
}

TEST(CountdownWindow, ANewCountdownCancelsTheRunningOneAtOnceAndStartsInFull)
{
    FakeGlobalInputMonitor input;
    Outcome first;
    Outcome second;
    start(5, first, fastOptions(&input, 5000));
    CountdownWindow* old = CountdownWindow::current();
    start(0, second, fastOptions(&input, 5000));
    // Checked without waiting: the first countdown's cancel callback has already run inside the
    // second start().
    EXPECT_EQ(first.cancels, 1);
    EXPECT_NE(CountdownWindow::current(), old);
    ASSERT_NE(CountdownWindow::current(), nullptr);
    EXPECT_EQ(CountdownWindow::current()->remaining(), 1) << "0 seconds become one";
    // One and not two, as the replaced countdown gave up its monitor.
    EXPECT_EQ(input.monitorCount(), 1U);
    input.pressEscape();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return second.cancels == 1; }));
    EXPECT_EQ(first.cancels, 1);
    EXPECT_EQ(first.finishes + second.finishes, 0);
}
