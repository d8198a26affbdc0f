#include "support/TestSupport.h"
#include "UI/ToastWindow.h"
#include "UI/ToolTipWindow.h"
#include "UI/YUpGeometry.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class ToastTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        ToastWindow::dismissForCaptureIfNeeded();
        ToolTipWindow::hide();
    }
};

TEST_F(ToastTest, ANewToastReplacesTheOldOneWhoseFadeOutLeavesItAlone)
{
    ToastWindow::show(QStringLiteral("first"), nullptr, 0.1);
    QPointer<ToastWindow> first = ToastWindow::current();
    ASSERT_TRUE(first);
    ToastWindow::show(QStringLiteral("second"), nullptr, 0.6);
    QPointer<ToastWindow> second = ToastWindow::current();
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    // The first toast's own fade-out runs and goes; the second stays current.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return first.isNull(); }));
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
    EXPECT_NEAR(toast->screenOrigin().x(), frame.center().x() - toast->width() / 2.0, 0.5);
    EXPECT_NEAR(toast->screenOrigin().y(), frame.height() / 2 - 16, 0.5);

    ToastWindow::show(QStringLiteral("anchored"), screen, std::nullopt, QPointF(0, 0), 5);
    toast = ToastWindow::current();
    EXPECT_NEAR(toast->screenOrigin().x(), -toast->width() / 2.0, 0.5);
    EXPECT_NEAR(toast->screenOrigin().y(), -16, 0.5);

    const int shortWidth = toast->width();
    ToastWindow::show(QString(200, QLatin1Char('W')), screen, 5);
    EXPECT_GT(ToastWindow::current()->width(), shortWidth * 5);
}

TEST_F(ToastTest, DismissingForACaptureTakesItAwayAtOnceFromAnyThread)
{
    EXPECT_FALSE(ToastWindow::dismissForCaptureIfNeeded());
    EXPECT_TRUE(ToastWindow::captureExcludedWindowNumbers().empty());
    ToastWindow::show(QStringLiteral("compressing"), nullptr, 600);
    QPointer<ToastWindow> toast = ToastWindow::current();
    bool dismissed = false;
    std::vector<quint32> excludedAfter { 1 };
    QThread* worker = QThread::create([&] {
        dismissed = ToastWindow::dismissForCaptureIfNeeded();
        excludedAfter = ToastWindow::captureExcludedWindowNumbers();
    });
    worker->start();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return worker->isFinished(); }));
    delete worker;
    EXPECT_TRUE(dismissed);
    EXPECT_TRUE(excludedAfter.empty());
    EXPECT_FALSE(toast->isVisible());
    EXPECT_EQ(ToastWindow::current(), nullptr);
    EXPECT_FALSE(ToastWindow::dismissForCaptureIfNeeded());
}

TEST_F(ToastTest, ToolTipAppearsAfterItsDelayAboveTheAnchorAndOnlyForTheLastHover)
{
    const QRectF anchor(100, 200, 40, 20);
    ToolTipWindow::show(QStringLiteral("first"), anchor, 0.35);
    ToolTipWindow::show(QStringLiteral("Pen"), anchor, 0.35);
    EXPECT_EQ(ToolTipWindow::current(), nullptr);
    EXPECT_TRUE(ToolTipWindow::isPending());
    ASSERT_TRUE(TestSupport::waitUntil([] { return ToolTipWindow::current() != nullptr; }));
    ToolTipWindow* tip = ToolTipWindow::current();
    EXPECT_EQ(tip->text(), "Pen");
    EXPECT_EQ(tip->height(), 22);
    EXPECT_NEAR(tip->screenOrigin().x(), 120 - tip->width() / 2.0, 0.5);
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
