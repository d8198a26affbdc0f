/*
 * Drives the notch controller through hover, click, hot key, lock and close, with a test clock and
 * a test pointer in place of real time and a real mouse. Moving the pointer is not enough by
 * itself: the controller notices it when its sampler next runs, which takes an advance of the
 * clock, or when its mouse-move handler is called. The timing tests step to just before and just
 * after a deadline, so changing a delay in the controller means changing the numbers here.
 */
#include "History/Panel/HistoryFloatingPanel.h"
#include "History/Panel/HistoryNotchRootView.h"
#include "History/Panel/HistoryNotchShellView.h"
#include "History/Panel/HistoryNotchWindowController.h"
#include "History/Panel/HistoryPanelContentView.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Defaults.h"
#include "support/TestSupport.h"
#include "support/historypanel/HistoryPanelTestStore.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

constexpr double sampleInterval = HistoryNotchWindowController::sampleInterval;

// Starts each test with a collapsed notch over a history of two images.
class HistoryNotchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cache setting and both entries are in place before the controller is built, so it
        // starts with a filled history.
        Defaults::setHistoryCacheEnabled(true);
        env.addImage("one.png", QSize(40, 30), 0);
        env.addImage("two.png", QSize(40, 30), 10);
        notch = std::make_unique<HistoryNotchWindowController>([](const HistoryEntry&) {}, env.services());
        env.clock.advance(0); // the sampler's first step
    }

    QPointF onIsland() const
    {
        // The hit area is 46 high and reaches 8 above the screen, so its centre lies 15 points
        // below the top edge, on the screen.
        const QRectF hit = notch->collapsedHitRect();
        return hit.center();
    }
    // Screen coordinates have y pointing up here, so subtracting 400 moves down and away from the
    // island.
    QPointF farAway() const { return { onIsland().x(), onIsland().y() - 400 }; }
    void moveAndSample(QPointF point, double seconds)
    {
        env.pointer.moveTo(point);
        env.clock.advance(seconds);
    }

    // Members are destroyed in reverse order: the controller goes first, while the clock, pointer
    // and store it was given still exist.
    TestSupport::ScopedDefaults defaults;
    HistoryPanelTestStore env;
    std::unique_ptr<HistoryNotchWindowController> notch;
};

} // namespace

TEST_F(HistoryNotchTest, CollapsedIslandSitsAtTheTopCentreAndPassesClicks)
{
    const QRectF screen = YUpGeometry::screenFrame(QGuiApplication::primaryScreen());
    const HistoryNotchGeometry& g = notch->rootView()->geometry();
    EXPECT_EQ(notch->rootView()->currentSize(), QSizeF(200, 24));
    // The island is centred: on a screen 1440 wide it would start at (1440 - 200) / 2 = 620.
    EXPECT_DOUBLE_EQ(g.notchLeadingX, (screen.width() - 200) / 2);
    const QRectF frame = notch->window()->screenFrame();
    EXPECT_DOUBLE_EQ(frame.center().x(), screen.center().x());
    EXPECT_DOUBLE_EQ(frame.y() + frame.height(), screen.y() + screen.height());
    EXPECT_TRUE(notch->passesPointerEvents());
    EXPECT_TRUE(notch->isSampling());
    // 200 + 2 x 14 wide, 24 + 6 + 2 x 8 high, reaching 8 points above the screen.
    EXPECT_EQ(notch->collapsedHitRect().size(), QSizeF(228, 46));
    EXPECT_DOUBLE_EQ(notch->collapsedHitRect().y() + 46, screen.y() + screen.height() + 8);
}

TEST_F(HistoryNotchTest, HoverExpandsAfterTheDelayAndCollapsesAfterLeaving)
{
    moveAndSample(onIsland(), sampleInterval); // the next sample sees it
    EXPECT_TRUE(notch->hasPendingExpand());
    // 29 ms is still too early and 31 ms is enough, which pins the expand delay to about 30 ms.
    env.clock.advance(0.029);
    EXPECT_FALSE(notch->isExpanded());
    env.clock.advance(0.002);
    ASSERT_TRUE(notch->isExpanded());
    // The grace period is counted from the expansion, so this time is the base for the checks
    // below.
    const double expandedAt = env.clock.now();
    EXPECT_FALSE(notch->passesPointerEvents());
    const HistoryNotchGeometry& g = notch->rootView()->geometry();
    EXPECT_EQ(notch->rootView()->currentSize(), g.expandedSize());
    EXPECT_TRUE(notch->rootView()->contentView()->isActive());

    // Within the grace nothing is scheduled, even far away.
    moveAndSample(farAway(), 0.45);
    EXPECT_TRUE(notch->isExpanded());
    EXPECT_FALSE(notch->hasPendingCollapse());
    // The first sample after it schedules the collapse, 0.35 s ahead.
    while (!notch->hasPendingCollapse() && env.clock.now() < expandedAt + 1) {
        env.clock.advance(0.005);
    }
    ASSERT_TRUE(notch->hasPendingCollapse());
    EXPECT_GE(env.clock.now(), expandedAt + 0.5);
    // The collapse is scheduled at most one sample after the grace; the extra 6 ms cover one loop
    // step and rounding.
    EXPECT_LT(env.clock.now(), expandedAt + 0.5 + sampleInterval + 0.006);
    // The loop may notice the schedule up to 5 ms late. 0.34 + 0.005 is still below the 0.35
    // delay, while the next step brings the total to at least 0.355.
    env.clock.advance(0.34);
    EXPECT_TRUE(notch->isExpanded());
    env.clock.advance(0.015);
    EXPECT_FALSE(notch->isExpanded());
    EXPECT_TRUE(notch->isCollapsing());
    EXPECT_FALSE(notch->passesPointerEvents()) << "clicks pass again only once the collapse is over";
    env.clock.advance(0.37);
    EXPECT_FALSE(notch->isCollapsing());
    EXPECT_TRUE(notch->passesPointerEvents());
}

TEST_F(HistoryNotchTest, LeavingAndComingBackWithinTheDelayKeepsItOpen)
{
    notch->expand(false);
    // After a direct expand call no grace applies: the first sample away already schedules the
    // collapse.
    moveAndSample(farAway(), sampleInterval);
    EXPECT_TRUE(notch->hasPendingCollapse());
    // 0.2 s is less than the 0.35 s delay, so the pointer is back before the collapse is due.
    moveAndSample(notch->hoverRegion().center(), 0.2);
    EXPECT_FALSE(notch->hasPendingCollapse());
    // A full second outlasts the delay, so a timer that had survived the cancelling would show
    // here.
    env.clock.advance(1);
    EXPECT_TRUE(notch->isExpanded());
}

TEST_F(HistoryNotchTest, ASampleOutsideBeforeTheDelayCancelsTheExpansion)
{
    moveAndSample(onIsland(), sampleInterval);
    EXPECT_TRUE(notch->hasPendingExpand());
    env.pointer.moveTo(farAway());
    // Calling the handler directly evaluates the new position without advancing the clock, so the
    // expansion cannot fall due in between.
    notch->handleMouseMove();
    EXPECT_FALSE(notch->hasPendingExpand());
    env.clock.advance(0.1);
    EXPECT_FALSE(notch->isExpanded());
}

TEST_F(HistoryNotchTest, ReturningDuringTheCollapseExpandsAtOnce)
{
    notch->expand(false);
    notch->collapse();
    ASSERT_TRUE(notch->isCollapsing());
    // 35 ms lets a sample run but ends long before the collapse would, so the expansion has to
    // interrupt it.
    moveAndSample(onIsland(), 0.035);
    EXPECT_TRUE(notch->isExpanded());
    EXPECT_FALSE(notch->isCollapsing());
}

TEST_F(HistoryNotchTest, LockedOrHeldOpenThePanelStays)
{
    notch->toggleFromUserRequest(true); // the hot key: held open until the pointer comes in
    ASSERT_TRUE(notch->isExpanded());
    // Two seconds exceed grace, sample and collapse delay together, so only the hold can keep the
    // panel open.
    moveAndSample(farAway(), 2.0);
    EXPECT_TRUE(notch->isExpanded());
    // One sample inside ends the hold. After that the panel follows the usual rule, and 0.4 s away
    // covers a sample plus the 0.35 s delay.
    moveAndSample(notch->hoverRegion().center(), 0.04);
    moveAndSample(farAway(), 0.4);
    EXPECT_FALSE(notch->isExpanded());

    notch->toggleFromUserRequest(true);
    moveAndSample(notch->hoverRegion().center(), 0.04);
    notch->rootView()->contentView()->toggleLockClicked();
    EXPECT_TRUE(notch->isLocked());
    moveAndSample(farAway(), 2.0);
    EXPECT_TRUE(notch->isExpanded());
    // A dismiss request from the content must not close a locked panel. Events are processed first
    // so that a queued reaction would have happened before the check.
    notch->rootView()->contentView()->onRequestDismiss();
    QCoreApplication::processEvents();
    EXPECT_TRUE(notch->isExpanded());
    // The hot key unlocks and collapses.
    notch->toggleFromUserRequest(true);
    EXPECT_FALSE(notch->isExpanded());
    // The lock is checked in both the content view and the controller, which must agree after the
    // hot key.
    EXPECT_FALSE(notch->rootView()->contentView()->isLocked());
    EXPECT_FALSE(notch->isLocked());
}

TEST_F(HistoryNotchTest, ClickModeExpandsOnlyOnAClickOnTheIsland)
{
    // The mode changes while the controller is already running, so it has to take effect without a
    // new controller.
    Defaults::setHistoryNotchTriggerMode(Defaults::HistoryNotchTriggerMode::click);
    moveAndSample(onIsland(), 0.5);
    EXPECT_FALSE(notch->isExpanded());
    // Button and place are tested separately: a left press elsewhere and a right press on the
    // island do nothing, and only a left press on the island expands.
    env.pointer.press(HistoryPanelPointer::Button::left, farAway());
    QCoreApplication::processEvents();
    EXPECT_FALSE(notch->isExpanded());
    env.pointer.press(HistoryPanelPointer::Button::right, onIsland());
    QCoreApplication::processEvents();
    EXPECT_FALSE(notch->isExpanded());
    env.pointer.press(HistoryPanelPointer::Button::left, onIsland());
    QCoreApplication::processEvents();
    EXPECT_TRUE(notch->isExpanded());
}

TEST_F(HistoryNotchTest, CloseStopsSamplerMonitorsAndTimers)
{
    moveAndSample(onIsland(), sampleInterval);
    // Without a pending expansion the later check for a cancelled timer would prove nothing.
    ASSERT_TRUE(notch->hasPendingExpand());
    notch->close();
    EXPECT_FALSE(notch->isSampling());
    EXPECT_FALSE(notch->hasPendingExpand());
    EXPECT_EQ(env.pointer.monitorCount(), 0);
    notch.reset();
    // A callback left on the clock could still run after the controller is gone, so none may
    // remain.
    EXPECT_EQ(env.clock.pendingCount(), 0);
}

TEST_F(HistoryNotchTest, TheCollapsedLabelCountsTheEntries)
{
    // The label may follow the store with a delay, so the test waits for the text: two images from
    // the set-up, then three entries with the colour.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return notch->rootView()->collapsedLabelText() == "History 2"; }));
    env.store().addColor("#123456");
    env.settle();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return notch->rootView()->collapsedLabelText() == "History 3"; }));
}
