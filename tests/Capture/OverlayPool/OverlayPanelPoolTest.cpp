/*
 * Follows overlay panels through the pool's cycle: prewarming shows a panel until its first frame
 * is presented, parks it hidden as ready, lends it out by lease and takes it back by recycle. The
 * tests run over two offscreen screens and replace the pool's view of displays and identifiers as
 * they go, to play unplugged or changed displays. What a recycled panel becomes depends on the
 * surface it last presented and on the screens present at that moment. Warm-up finishes in the
 * event loop, so tests wait for it before they look at ready panels.
 */
#include "Capture/Overlay/OverlayPanelPool.h"
#include "UI/FloatingWindowStack.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <map>

namespace {

using Signature = OverlayPanel::SurfaceSignature;

// Waits for a deleteLater: deferred deletions run only when asked for here.
bool deleted(const QPointer<QObject>& object)
{
    return TestSupport::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return object.isNull();
    });
}

// A pool over the two offscreen screens, with display identifiers and the
// current screen list the tests change at will.
class OverlayPanelPoolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screens = QGuiApplication::screens();
        ASSERT_EQ(screens.size(), 2) << "needs the two-screen offscreen configuration";
        ids = { { screens[0], 1 }, { screens[1], 2 } };
        current = screens;
        // The two callbacks read the fixture's members on each call, so a test that assigns ids or
        // current changes what the pool sees without building a new one.
        pool = std::make_unique<OverlayPanelPool>(OverlayPanelPool::Options {
            [this](const QScreen* screen) -> std::optional<quint32> {
                const auto it = ids.find(screen);
                return it == ids.end() ? std::nullopt : std::optional<quint32>(it->second);
            },
            [this] { return current; },
            warmupTimeoutMs,
        });
    }
    void TearDown() override
    {
        pool.reset();
        // The stack is shared by the whole process, so a probe set by one test would otherwise
        // decide for the tests after it.
        FloatingWindowStack::shared().setCompositingProbe(nullptr);
    }

    // Each panel being warmed holds a time-out, so none pending means that warm-up has ended. The
    // count is zero too when nothing was started, which is why tests also check the panels
    // themselves.
    bool warmedUp()
    {
        return TestSupport::waitUntil([&] { return pool->pendingTimeoutCount() == 0; });
    }

    QList<QScreen*> screens;
    std::map<const QScreen*, quint32> ids;
    QList<QScreen*> current;
    int warmupTimeoutMs = 5000;
    std::unique_ptr<OverlayPanelPool> pool;
};

TEST_F(OverlayPanelPoolTest, TwoDisplaysAreWarmedShownOnceAndParked)
{
    pool->prewarm(screens);
    // Read before the event loop runs again, while both panels are still warming.
    OverlayPanel* first = pool->warmingPanel(1);
    OverlayPanel* second = pool->warmingPanel(2);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(first->geometry(), screens[0]->geometry());
    ASSERT_TRUE(warmedUp());
    EXPECT_EQ(pool->readyPanel(1), first);
    EXPECT_EQ(pool->readyPanel(2), second);
    EXPECT_FALSE(first->isVisible());
    // The panel remembers the screen its frame was presented on; matching it later tells whether
    // the panel can be used as it is.
    EXPECT_EQ(first->presentedSurface(), Signature::of(screens[0]));
    // Parked: the warm-up view is gone.
    EXPECT_EQ(first->contentView(), nullptr);
    // A second prewarm leaves matching ready panels alone.
    pool->prewarm(screens);
    EXPECT_EQ(pool->warmingPanel(1), nullptr);
    EXPECT_EQ(pool->readyPanel(1), first);
}

TEST_F(OverlayPanelPoolTest, LeasingAWarmingPanelDetachesItsWarmUp)
{
    pool->prewarm(screens);
    OverlayPanel* warming = pool->warmingPanel(1);
    ASSERT_TRUE(warming);
    // A lease does not wait for the warm-up: the panel is handed over as it is, without the
    // warm-up's view.
    OverlayPanel* leased = pool->lease(screens[0]);
    EXPECT_EQ(leased, warming);
    EXPECT_EQ(leased->contentView(), nullptr);
    EXPECT_EQ(pool->leaseCount(1), 1);
    // The first frame that would have come is not reported: no surface is presented.
    TestSupport::waitUntil([&] { return pool->readyPanel(2) != nullptr; });
    // The condition is never true, so this just runs the event loop for a while, to let a late
    // frame report arrive if there were one.
    TestSupport::waitUntil([] { return false; }, 50);
    EXPECT_FALSE(leased->presentedSurface());
    EXPECT_EQ(pool->readyPanel(1), nullptr);
    pool->recycle(leased);
}

TEST_F(OverlayPanelPoolTest, TwoLeasesOfOneDisplayKeepItOutOfPrewarmUntilBothAreBack)
{
    pool->prewarm(screens);
    ASSERT_TRUE(warmedUp());
    OverlayPanel* pooled = pool->readyPanel(1);
    OverlayPanel* first = pool->lease(screens[0]);
    // The ready panel is already out, so the pool has to supply another one, which has not been
    // warmed.
    OverlayPanel* second = pool->lease(screens[0]);
    EXPECT_EQ(first, pooled);
    EXPECT_NE(second, pooled);
    EXPECT_EQ(pool->leaseCount(1), 2);
    // With leases open on display 1, prewarming leaves it without a warming or ready panel.
    pool->prewarm(screens);
    EXPECT_EQ(pool->warmingPanel(1), nullptr);
    EXPECT_EQ(pool->readyPanel(1), nullptr);

    // The first comes back warmed: ready again.
    pool->recycle(first);
    EXPECT_EQ(pool->leaseCount(1), 1);
    EXPECT_EQ(pool->readyPanel(1), first);
    // The second never presented a frame: it is warmed up, and the ready one replaced.
    pool->recycle(second);
    EXPECT_EQ(pool->leaseCount(1), 0);
    EXPECT_EQ(pool->warmingPanel(1), second);
    ASSERT_TRUE(warmedUp());
    // A display has one ready panel: the one recycled last takes the place of the first.
    EXPECT_EQ(pool->readyPanel(1), second);
}

TEST_F(OverlayPanelPoolTest, AParkedPanelDropsItsContentView)
{
    pool->prewarm(screens);
    ASSERT_TRUE(warmedUp());
    OverlayPanel* panel = pool->lease(screens[0]);
    // The guarded pointer becomes null when the widget is destroyed, which shows that the pool
    // disposes of the view and does not merely detach it.
    QPointer<QWidget> view = new QWidget;
    panel->setContentView(view);
    EXPECT_EQ(view->parentWidget(), panel);
    EXPECT_EQ(view->geometry(), panel->rect());
    pool->recycle(panel);
    // Ready at once, with no second warm-up, because its surface still matches the screen.
    EXPECT_EQ(pool->readyPanel(1), panel);
    EXPECT_EQ(panel->contentView(), nullptr);
    EXPECT_TRUE(deleted(view.data()));
}

TEST_F(OverlayPanelPoolTest, APanelDeletedInsteadOfRecycledEndsItsLease)
{
    pool->prewarm(screens);
    ASSERT_TRUE(warmedUp());
    OverlayPanel* panel = pool->lease(screens[1]);
    EXPECT_TRUE(pool->isLeased(panel));
    // The pool has to notice the destruction by itself, since no recycle call follows.
    delete panel;
    EXPECT_FALSE(pool->isLeased(panel));
    EXPECT_EQ(pool->leaseCount(2), 0);
    // Nothing touches the deleted panel, and the display is warmed again.
    pool->invalidateAndPrewarm(screens);
    // Warm-up may already be over at this point, so either state is accepted.
    ASSERT_TRUE(pool->warmingPanel(2) || pool->readyPanel(2));
    EXPECT_NE(pool->warmingPanel(2), panel);
    ASSERT_TRUE(warmedUp());
    OverlayPanel* next = pool->lease(screens[1]);
    EXPECT_EQ(pool->leaseCount(2), 1);
    pool->recycle(next);
}

TEST_F(OverlayPanelPoolTest, ADisplayChangedDuringALeaseIsWarmedAgainOnRecycle)
{
    pool->prewarm(screens);
    ASSERT_TRUE(warmedUp());
    OverlayPanel* leased = pool->lease(screens[0]);
    // Identifies the presentation the panel is in now; kept to play a frame report that arrives
    // late.
    const quint64 token = leased->surfacePresentationToken();
    EXPECT_EQ(leased->presentedSurface(), Signature::of(screens[0]));
    // Display 1 now has the second screen's geometry; display 2 is gone.
    ids = { { screens[1], 1 } };
    current = { screens[1] };
    pool->invalidateAndPrewarm(current);
    // Invalidating raises the token of a panel that is still on lease. A report with the old token
    // is then refused, so a frame from before the change cannot mark the panel as warmed.
    EXPECT_GT(leased->surfacePresentationToken(), token);
    EXPECT_FALSE(leased->markSurfacePresented(screens[0], token));
    // The leased display is left alone; the vanished one loses its panels and time-out.
    EXPECT_EQ(pool->warmingPanel(1), nullptr);
    EXPECT_EQ(pool->readyPanel(2), nullptr);
    EXPECT_EQ(pool->warmingPanel(2), nullptr);
    EXPECT_EQ(pool->pendingTimeoutCount(), 0u);

    pool->recycle(leased);
    // The surface it presented belongs to the old screen, so the panel is not ready. It takes the
    // new geometry and goes through warm-up again.
    EXPECT_EQ(pool->warmingPanel(1), leased);
    EXPECT_EQ(leased->geometry(), screens[1]->geometry());
    ASSERT_TRUE(warmedUp());
    EXPECT_EQ(leased->presentedSurface(), Signature::of(screens[1]));
}

TEST_F(OverlayPanelPoolTest, APanelOfAnUnpluggedDisplayIsClosedOnRecycle)
{
    // Nothing was prewarmed, so this lease gets a panel made on demand.
    OverlayPanel* leased = pool->lease(screens[1]);
    QPointer<QObject> watch(leased);
    // The identifier of the second screen is still known; its absence from the current list alone
    // makes the pool close the panel.
    current = { screens[0] };
    pool->recycle(leased);
    EXPECT_EQ(pool->readyPanel(2), nullptr);
    EXPECT_EQ(pool->warmingPanel(2), nullptr);
    EXPECT_TRUE(deleted(watch));
}

TEST_F(OverlayPanelPoolTest, OtherWindowsAndScreensWithoutADisplayAreHandledAside)
{
    // A plain widget that the pool did not hand out is just hidden. It lives on the stack here, so
    // deleting it would be an error.
    QWidget other;
    other.show();
    pool->recycle(&other);
    EXPECT_FALSE(other.isVisible());

    // No display identifier: a prepared panel, no lease; recycling closes it.
    ids.erase(screens[1]);
    OverlayPanel* loose = pool->lease(screens[1]);
    EXPECT_EQ(loose->geometry(), screens[1]->geometry());
    EXPECT_FALSE(pool->isLeased(loose));
    QPointer<QObject> watch(loose);
    pool->recycle(loose);
    EXPECT_TRUE(deleted(watch));

    // A prepared panel keeps its display's size; an unprepared one takes any.
    OverlayPanel* panel = pool->lease(screens[0]);
    // The size asked for is ignored and the screen's size returned, so a resize request cannot
    // make the panel cover less than its display.
    EXPECT_EQ(panel->windowWillResize(QSize(10, 10)), screens[0]->geometry().size());
    OverlayPanel fresh;
    EXPECT_EQ(fresh.windowWillResize(QSize(10, 10)), QSize(10, 10));
    pool->recycle(panel);
}

TEST_F(OverlayPanelPoolTest, WithoutACompositingManagerWarmUpNeverShowsAPanel)
{
    FloatingWindowStack::shared().setCompositingProbe([] { return false; });
    pool->prewarm(screens);
    // Available straight after prewarm, with no wait: without compositing there is no frame to
    // wait for.
    OverlayPanel* panel = pool->readyPanel(1);
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->testAttribute(Qt::WA_TranslucentBackground));
    // Recorded although the panel was not shown. This lets the recycle at the end put it back as
    // ready instead of starting a warm-up.
    EXPECT_EQ(panel->presentedSurface(), Signature::of(screens[0]));
    EXPECT_EQ(pool->pendingTimeoutCount(), 0u);
    EXPECT_EQ(pool->lease(screens[0]), panel);
    pool->recycle(panel);
    EXPECT_EQ(pool->readyPanel(1), panel);
}

} // namespace
