/*
 * Checks the toast and the tooltip, two small floating windows that are each shown through static
 * functions, with one current window at a time. The toast tests follow its life from show through
 * fade-out or replacement, its size and place, and its removal before a screen capture.
 * FloatingWindowStack can hold such windows back from an area until that area is released. The
 * tooltip tests cover the delay between the request and the window. Positions from screenOrigin()
 * are bottom-left corners with y growing upwards.
 */
#include "support/TestSupport.h"
#include "UI/FloatingWindowStack.h"
#include "UI/ToastContentView.h"
#include "UI/ToastWindow.h"
#include "UI/ToolTipWindow.h"
#include "UI/YUpGeometry.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class ToastTest : public ::testing::Test {
protected:
    // The current toast and tooltip are shared by the whole process, so one left over here would
    // still be there when the next test starts.
    void TearDown() override
    {
        ToastWindow::dismissForCaptureIfNeeded();
        ToolTipWindow::hide();
    }
};

TEST_F(ToastTest, ANewToastReplacesTheOldOneWhoseFadeOutLeavesItAlone)
{
    ToastWindow::show(QStringLiteral("first"), nullptr, 0.1);
    // A QPointer turns null when its widget is destroyed, which is how the tests notice that a
    // toast has gone for good.
    QPointer<ToastWindow> first = ToastWindow::current();
    ASSERT_TRUE(first);
    ToastWindow::show(QStringLiteral("second"), nullptr, 0.6);
    QPointer<ToastWindow> second = ToastWindow::current();
    // The replaced toast is hidden at once, though its object may live on until its own fade-out
    // ends.
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    // The first toast's own fade-out runs and goes; the second stays current.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return first.isNull(); }));
    // The end of the first toast must not clear the current one, which belongs to the second by
    // then.
    EXPECT_EQ(ToastWindow::current(), second.data());
    EXPECT_TRUE(second->isVisible());
    // Fades in to full opacity, then out and away.
    EXPECT_TRUE(TestSupport::waitUntil([&] { return second && second->windowOpacity() > 0.99; }));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return second.isNull(); }));
    EXPECT_EQ(ToastWindow::current(), nullptr);
}

TEST_F(ToastTest, SitsInTheMiddleOfTheScreenOrCentredOnAnAnchorUnclamped)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ToastWindow::show(QStringLiteral("middle"), screen, std::nullopt, std::nullopt, 5);
    ToastWindow* toast = ToastWindow::current();
    const QRectF frame = YUpGeometry::screenFrame(screen);
    EXPECT_EQ(toast->height(), 32);
    // The tolerance of 0.5 allows for an odd width, where half of it does not fall on a whole
    // pixel.
    EXPECT_NEAR(toast->screenOrigin().x(), frame.center().x() - toast->width() / 2.0, 0.5);
    // The primary screen's bottom is y 0 here, so its middle is half its height, and 16 is half of
    // the toast's 32. On a screen 1080 high the origin is 540 - 16 = 524.
    EXPECT_NEAR(toast->screenOrigin().y(), frame.height() / 2 - 16, 0.5);

    ToastWindow::show(QStringLiteral("anchored"), screen, std::nullopt, QPointF(0, 0), 5);
    toast = ToastWindow::current();
    // Centred on the corner point (0, 0), half of the toast lies beyond the screen's left and
    // bottom edges. An anchored toast is not pushed back inside.
    EXPECT_NEAR(toast->screenOrigin().x(), -toast->width() / 2.0, 0.5);
    EXPECT_NEAR(toast->screenOrigin().y(), -16, 0.5);

    // Read now, as the next show() replaces this toast.
    const int shortWidth = toast->width();
    ToastWindow::show(QString(30, QLatin1Char('W')), screen, 5);
    EXPECT_GT(ToastWindow::current()->width(), shortWidth * 2);
    EXPECT_EQ(ToastWindow::current()->height(), 32);
}

TEST_F(ToastTest, ALongMessageWrapsAndIsElidedWithinTheDisplay)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    // A server's answer: long words, a line break, far wider than any display.
    QString message = QStringLiteral("Upload failed: HTTP 401\n");
    for (int i = 0; i < 400; ++i) {
        message += QStringLiteral("denied-%1 ").arg(i);
    }
    // One word of 3000 letters offers no space to break at, so wrapping at words alone could not
    // keep it within the width.
    message += QString(3000, QLatin1Char('x'));
    ToastWindow::show(message, screen, 5);
    ToastWindow* toast = ToastWindow::current();
    ASSERT_NE(toast, nullptr);
    // The full text is kept; only the lines drawn from it are cut.
    EXPECT_EQ(toast->message(), message);
    EXPECT_LE(toast->width(), available.width() - 2 * ToastWindow::screenMargin);
    EXPECT_GE(toast->geometry().left(), available.left());
    // QRect::right() is left + width - 1, the last pixel inside, and both sides of this comparison
    // use it.
    EXPECT_LE(toast->geometry().right(), available.right());
    EXPECT_GT(toast->height(), 32);
    EXPECT_LT(toast->height(), available.height() / 2);

    const QStringList lines = ToastContentView::lines(message, 400);
    ASSERT_EQ(lines.size(), ToastContentView::maxLines);
    // The message's line break has become a space, so it does not use up a line of its own.
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Upload failed: HTTP 401 denied-0")))
        << lines.first().toStdString();
    // U+2026 is the ellipsis that marks the cut text.
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
    const QFontMetricsF metrics(ToastContentView::font());
    for (const QString& line : lines) {
        // Text widths are fractional, so half a pixel is allowed over the limit.
        EXPECT_LE(metrics.horizontalAdvance(line), 400.5) << line.toStdString();
    }
    // What fits stays on one line, untouched.
    EXPECT_EQ(ToastContentView::lines(QStringLiteral("Copied"), 400), QStringList { QStringLiteral("Copied") });
}

TEST_F(ToastTest, DismissingForACaptureTakesItAwayAtOnceFromAnyThread)
{
    // With no toast on screen there is nothing to dismiss, and the return value says so. The last
    // line of the test checks the same after a dismissal.
    EXPECT_FALSE(ToastWindow::dismissForCaptureIfNeeded());
    EXPECT_TRUE(ToastWindow::captureExcludedWindowNumbers().empty());
    // Ten minutes, so the toast cannot go away by itself during the test.
    ToastWindow::show(QStringLiteral("compressing"), nullptr, 600);
    QPointer<ToastWindow> toast = ToastWindow::current();
    bool dismissed = false;
    // Starts with an entry, so finding it empty later proves that the worker really stored a
    // result.
    std::vector<quint32> excludedAfter { 1 };
    QThread* worker = QThread::create([&] {
        dismissed = ToastWindow::dismissForCaptureIfNeeded();
        excludedAfter = ToastWindow::captureExcludedWindowNumbers();
    });
    worker->start();
    // Widgets belong to this thread, so its events have to keep running while the worker dismisses
    // the toast. Blocking in QThread::wait() would hang if that work is handed over to this
    // thread.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return worker->isFinished(); }));
    // Deleted only once it has finished, since destroying a running QThread aborts the program.
    delete worker;
    EXPECT_TRUE(dismissed);
    EXPECT_TRUE(excludedAfter.empty());
    EXPECT_FALSE(toast->isVisible());
    EXPECT_EQ(ToastWindow::current(), nullptr);
    EXPECT_FALSE(ToastWindow::dismissForCaptureIfNeeded());
}

TEST_F(ToastTest, AnAreaKeptClearHoldsOurFloatingWindowsBackUntilItIsFree)
{
    FloatingWindowStack& stack = FloatingWindowStack::shared();
    QScreen* screen = QGuiApplication::primaryScreen();
    ToastWindow::show(QStringLiteral("on screen"), screen, 30);
    QPointer<ToastWindow> shown = ToastWindow::current();
    // Grown by 40 on each side, so the toast lies wholly inside the area.
    const QRectF area = QRectF(shown->geometry()).adjusted(-40, -40, 40, 40);
    // A bar below the overlay's level, like the recording's, is no concern here.
    QWidget bar;
    stack.configure(&bar, FloatingWindowOptions { FloatingWindowLevel::recordingBar });
    bar.setGeometry(area.toRect());
    stack.orderFront(&bar);

    // On screen in the area: off at once, back once the area is free.
    std::function<void()> release = stack.keepOutOf(area);
    EXPECT_FALSE(shown->isVisible());
    EXPECT_TRUE(bar.isVisible());
    release();
    EXPECT_TRUE(shown->isVisible());

    // Shown into an area kept by two holders: back only once both let go.
    std::function<void()> first = stack.keepOutOf(area);
    // Smaller than the first area but still over the middle of the screen, so each hold alone is
    // enough to keep the toast hidden.
    std::function<void()> second = stack.keepOutOf(area.adjusted(10, 10, -10, -10));
    ToastWindow::show(QStringLiteral("into the area"), screen, 30);
    QPointer<ToastWindow> held = ToastWindow::current();
    EXPECT_FALSE(held->isVisible());
    // A toast that is held back is not on screen, so there is no window to leave out of a capture.
    EXPECT_TRUE(ToastWindow::captureExcludedWindowNumbers().empty());
    first();
    EXPECT_FALSE(held->isVisible());
    second();
    EXPECT_TRUE(held->isVisible());

    // One that went away while held (replaced by a newer toast beside the
    // area) does not come back; the newer one shows at once.
    release = stack.keepOutOf(area);
    ToastWindow::show(QStringLiteral("held"), screen, 30);
    held = ToastWindow::current();
    // With y growing upwards, topLeft() has the smallest y and so is the lower left corner on
    // screen. Going 200 further left and down puts the new toast's centre clear of the area: it
    // reaches only 16 above that point.
    const QPointF beside = YUpGeometry::globalToScreen(area).topLeft() - QPointF(200, 200);
    ToastWindow::show(QStringLiteral("beside"), screen, std::nullopt, beside, 30);
    EXPECT_TRUE(ToastWindow::current()->isVisible());
    release();
    EXPECT_FALSE(held->isVisible());
    EXPECT_TRUE(ToastWindow::current()->isVisible());
}

TEST_F(ToastTest, ToolTipAppearsAfterItsDelayAboveTheAnchorAndOnlyForTheLastHover)
{
    const QRectF anchor(100, 200, 40, 20);
    ToolTipWindow::show(QStringLiteral("first"), anchor, 0.35);
    // Asked for within the first one's delay, so it takes the place of that pending request and
    // "first" never appears.
    ToolTipWindow::show(QStringLiteral("Pen"), anchor, 0.35);
    EXPECT_EQ(ToolTipWindow::current(), nullptr);
    EXPECT_TRUE(ToolTipWindow::isPending());
    ASSERT_TRUE(TestSupport::waitUntil([] { return ToolTipWindow::current() != nullptr; }));
    ToolTipWindow* tip = ToolTipWindow::current();
    EXPECT_EQ(tip->text(), "Pen");
    EXPECT_EQ(tip->height(), 22);
    // The middle of the anchor is 100 + 40 / 2 = 120.
    EXPECT_NEAR(tip->screenOrigin().x(), 120 - tip->width() / 2.0, 0.5);
    // The anchor's top edge is 200 + 20 = 220, and the tooltip starts 6 above it.
    EXPECT_NEAR(tip->screenOrigin().y(), 226, 0.5);

    // Leaving before the delay shows nothing.
    ToolTipWindow::hide();
    EXPECT_EQ(ToolTipWindow::current(), nullptr);
    ToolTipWindow::show(QStringLiteral("Text"), anchor, 0.05);
    EXPECT_TRUE(ToolTipWindow::isPending());
    ToolTipWindow::hide();
    // Nothing is left that could show it once its delay has passed.
    EXPECT_FALSE(ToolTipWindow::isPending());
    QCoreApplication::processEvents();
    EXPECT_EQ(ToolTipWindow::current(), nullptr);
}

} // namespace
