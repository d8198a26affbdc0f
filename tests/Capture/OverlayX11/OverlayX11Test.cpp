/*
 * Checks the panel pool, the toast, the tooltip and the stacking of these windows against a real X
 * server with two monitors. The pool and the current toast and tooltip are shared by the whole
 * process, so tests give leased panels back and TearDown closes the other two. Windows appear,
 * fade and restack asynchronously, which is why the tests poll before they judge. The stacking
 * test reads the order from the server itself.
 */
#include "Capture/Overlay/CursorChipWindow.h"
#include "Capture/Overlay/OverlayPanelPool.h"
#include "UI/ToastWindow.h"
#include "UI/FloatingWindowStack.h"
#include "UI/ToolTipWindow.h"
#include "support/TestSupport.h"
#include "Platform/ScreenCaptureBackendFactory.h"
#include "support/x11/TwoMonitorX11Test.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The program's pool, made once over the X server's displays as the program makes it.
OverlayPanelPool& sharedPool()
{
    // A local static runs its initialiser once per process, so makeShared() is called a single
    // time however many tests ask for the pool. Warmed panels therefore carry over from one test
    // to the next.
    static const bool made = [] {
        OverlayPanelPool::makeShared(ScreenCaptureBackendFactory::make());
        return true;
    }();
    (void)made;
    return OverlayPanelPool::shared();
}

class OverlayX11Test : public TestSupport::TwoMonitorX11Test {
protected:
    // Both windows are closed before the base class tears down, so that current() does not hand
    // the next test a leftover.
    void TearDown() override
    {
        ToastWindow::dismissForCaptureIfNeeded();
        ToolTipWindow::hide();
        TwoMonitorX11Test::TearDown();
    }

    // Children of the root, bottom to top.
    std::vector<quint32> stacking() const
    {
        server->sync();
        auto cookie = xcb_query_tree(server->connection(), server->root());
        TestSupport::XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(server->connection(), cookie, nullptr));
        std::vector<quint32> order;
        // The children lie inside the reply's memory, so they are copied before tree frees it.
        // Without a reply the list stays empty.
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            order.assign(children, children + xcb_query_tree_children_length(tree.get()));
        }
        return order;
    }
};

TEST_F(OverlayX11Test, OnePanelPerMonitorIsWarmedReusedAndReturnedToThePool)
{
    OverlayPanelPool& pool = sharedPool();
    const QList<QScreen*> screens = QGuiApplication::screens();
    pool.prewarm(screens);
    // Both warm-ups end with a presented first frame, not the time-out.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return pool.pendingTimeoutCount() == 0; }));
    OverlayPanel* first = pool.lease(screens[0]);
    OverlayPanel* second = pool.lease(screens[1]);
    ASSERT_NE(first, second);
    EXPECT_EQ(first->geometry(), screens[0]->geometry());
    EXPECT_EQ(second->geometry(), screens[1]->geometry());
    // Both were warmed up: their presented surface matches the display.
    EXPECT_EQ(first->presentedSurface(), OverlayPanel::SurfaceSignature::of(screens[0]));
    EXPECT_EQ(second->presentedSurface(), OverlayPanel::SurfaceSignature::of(screens[1]));

    // Recycling hides a panel but keeps it, so the next lease for the same screen has to return
    // the same pointer.
    pool.recycle(first);
    pool.recycle(second);
    EXPECT_FALSE(first->isVisible());
    // Reused by the next session without a new warm-up.
    EXPECT_EQ(pool.lease(screens[0]), first);
    EXPECT_EQ(pool.lease(screens[1]), second);
    // The pool outlives this test, so both panels go back for the next one that leases them.
    pool.recycle(first);
    pool.recycle(second);
    EXPECT_EQ(pool.pendingTimeoutCount(), 0u);
}

TEST_F(OverlayX11Test, ToastsReplaceEachOtherFadeAndReportTheirWindow)
{
    ToastWindow::show(QStringLiteral("first"), nullptr, 5);
    // Taken now because the second toast replaces this one, after which its window can no longer
    // be asked.
    const quint32 firstID = ToastWindow::current()->windowNumber();
    EXPECT_GT(firstID, 0u);
    EXPECT_EQ(ToastWindow::captureExcludedWindowNumbers(), std::vector<quint32> { firstID });
    ToastWindow::show(QStringLiteral("second"), nullptr, 0.3);
    // The toast deletes itself after its fade, and the QPointer turning null is how the test
    // notices.
    QPointer<ToastWindow> second = ToastWindow::current();
    EXPECT_NE(second->windowNumber(), firstID);
    EXPECT_EQ(ToastWindow::captureExcludedWindowNumbers(), std::vector<quint32> { second->windowNumber() });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return second.isNull(); }, 20000));
    EXPECT_TRUE(ToastWindow::captureExcludedWindowNumbers().empty());
}

TEST_F(OverlayX11Test, ToolTipAppearsAfterItsDelay)
{
    ToolTipWindow::show(QStringLiteral("Rectangle"), QRectF(200, 300, 30, 30), 0.35);
    // No events are processed between show() and this line, so the delay cannot have run out yet.
    // The window must not exist before it does.
    EXPECT_EQ(ToolTipWindow::current(), nullptr);
    ASSERT_TRUE(
        TestSupport::waitUntil([] { return ToolTipWindow::current() && ToolTipWindow::current()->isVisible(); }));
    EXPECT_GT(ToolTipWindow::current()->winId(), 0u);
}

TEST_F(OverlayX11Test, OurWindowsStackInLevelOrderAboveOrdinaryWindows)
{
    const xcb_window_t ordinary = server->createWindow(QRect(100, 100, 400, 300), 0x336699);
    OverlayPanel* panel = sharedPool().lease(QGuiApplication::screens()[0]);
    // Shown out of level order on purpose.
    ToolTipWindow::show(QStringLiteral("tip"), QRectF(400, 400, 20, 20), 0);
    // Even with a delay of 0 the tooltip is awaited rather than expected to exist as soon as
    // show() returns.
    ASSERT_TRUE(TestSupport::waitUntil([] { return ToolTipWindow::current() != nullptr; }));
    ToastWindow::show(QStringLiteral("toast"), nullptr, 10);
    CursorChipWindow chip(QStringLiteral("chip"), [] { return QPointF(300, 300); });
    chip.show();
    // The panel is raised last although it belongs lowest of ours. The tooltip came first and
    // belongs on top, so plain creation order would give the reverse of what is expected.
    FloatingWindowStack::shared().orderFront(panel);
    std::vector<quint32> order;
    // Reads order by reference and so sees each new poll. An id that is not in the list gets
    // order.size(). Only direct children of the root are listed, so the test relies on no window
    // manager putting frames around the windows.
    auto index = [&](quint32 id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
    const std::vector<quint32> bottomToTop { ordinary, quint32(panel->winId()), quint32(chip.winId()),
        ToastWindow::current()->windowNumber(), quint32(ToolTipWindow::current()->winId()) };
    // The X server applies the restacking asynchronously.
    TestSupport::waitUntil(
        [&] {
            order = stacking();
            return std::is_sorted(
                bottomToTop.begin(), bottomToTop.end(), [&](quint32 a, quint32 b) { return index(a) < index(b); });
        },
        20000);
    const auto ordinaryIndex = index(ordinary);
    const auto panelIndex = index(quint32(panel->winId()));
    const auto chipIndex = index(quint32(chip.winId()));
    const auto toastIndex = index(ToastWindow::current()->windowNumber());
    const auto tipIndex = index(quint32(ToolTipWindow::current()->winId()));
    // A missing tooltip would rank last and still look sorted: with five entries its index would
    // be 5. Being below the size, together with the strict comparisons that follow, proves that
    // all five windows were found.
    ASSERT_LT(tipIndex, long(order.size()));
    EXPECT_LT(ordinaryIndex, panelIndex);
    EXPECT_LT(panelIndex, chipIndex);
    EXPECT_LT(chipIndex, toastIndex);
    EXPECT_LT(toastIndex, tipIndex);
    chip.dismiss();
    sharedPool().recycle(panel);
}

} // namespace
