/*
 * Drives a real SelectionView with synthetic mouse events and checks what it reports to its
 * delegate. Points are given in y-up view coordinates and converted to widget positions just
 * before an event is sent; a recording delegate keeps the resulting calls in order. The first
 * fixture covers drawing, moving, resizing, locking and double clicks. HoverTest adds a detector
 * with a fixed window list, to tell a click on a window from the drawing of a region. Events are
 * delivered synchronously, so results can be read right after each helper returns.
 */
#include "Capture/Overlay/SelectionView.h"
#include "Capture/Screen/WindowDetector.h"
#include "UI/YUpGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// One delegate call. The window fields keep their defaults except in a "complete" entry, the one
// kind that carries them.
struct Call {
    std::string name;
    QRectF rect;
    bool isWindowSelection = false;
    std::optional<quint32> windowID = std::nullopt;
};

// Keeps the calls in arrival order, so that a test can check both what was reported and that
// nothing else was. Hovers go to a list of their own and leave the call list untouched; a start is
// entered in both lists.
class RecordingDelegate final : public SelectionViewDelegate {
public:
    std::vector<Call> calls;
    std::vector<std::optional<quint32>> hovers;
    std::vector<SelectionStartReason> starts;

    void selectionDidStart(SelectionStartReason reason) override
    {
        starts.push_back(reason);
        calls.push_back({ "start", {} });
    }
    void selectionDidChange(const QRectF& rect, SelectionView*) override { calls.push_back({ "change", rect }); }
    void selectionDidComplete(const QRectF& rect, SelectionView*, bool isWindow, std::optional<quint32> id) override
    {
        calls.push_back({ "complete", rect, isWindow, id });
    }
    void selectionDidHoverWindow(const std::optional<DetectedWindow>& window) override
    {
        // An empty entry stands for a cleared highlight, so clearing can be told from no report at
        // all.
        hovers.push_back(window ? std::optional<quint32>(window->windowID) : std::nullopt);
    }
    void selectionDidDoubleClickInsideSelection(SelectionView*) override { calls.push_back({ "doubleInside", {} }); }
    void selectionMaskDidDoubleClick(SelectionView*) override { calls.push_back({ "doubleMask", {} }); }

    std::vector<Call> completions() const
    {
        std::vector<Call> result;
        for (const auto& c : calls) {
            if (c.name == "complete") {
                result.push_back(c);
            }
        }
        return result;
    }
};

// A view covering the primary offscreen screen, driven by QTest in y-up points.
class SelectionViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = QGuiApplication::primaryScreen()->geometry();
        view.setGeometry(screen);
        view.setDelegate(&delegate);
        view.show();
        // Mouse events are sent once the window is on screen, with the geometry set above in
        // effect.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // Flips a y-up point into widget coordinates and rounds it to whole pixels, so fractions in a
    // test point do not reach the view.
    QPoint at(QPointF viewPoint) const { return view.widgetPoint(viewPoint).toPoint(); }
    void press(QPointF p) { QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, at(p)); }
    void release(QPointF p) { QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, at(p)); }
    void dragTo(QPointF p)
    {
        // The event names no button as changed but the left one as held, which is what marks a
        // move as part of a drag. Without the held button it would be a hover, as in the helper
        // below.
        QMouseEvent move(QEvent::MouseMove, QPointF(at(p)), view.mapToGlobal(QPointF(at(p))), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &move);
    }
    void hover(QPointF p)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(at(p)), view.mapToGlobal(QPointF(at(p))), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &move);
    }
    void doubleClick(QPointF p) { QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, at(p)); }
    // Sends a single move, straight to the end point, and releases there. Tests that need a path
    // with stops in between call the three steps themselves.
    void drawRegion(QPointF from, QPointF to)
    {
        press(from);
        dragTo(to);
        release(to);
    }

    QRect screen;
    // Declared before the view and so destroyed after it: the delegate outlives the view that
    // points to it.
    RecordingDelegate delegate;
    SelectionView view;
};

TEST_F(SelectionViewTest, DrawingARegionReportsItsStartAndCompletionInYUpPoints)
{
    drawRegion({ 100, 100 }, { 300, 250 });
    ASSERT_EQ(delegate.starts.size(), 1u);
    EXPECT_EQ(delegate.starts[0], SelectionStartReason::newSelection);
    const auto done = delegate.completions();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].rect, QRectF(100, 100, 200, 150));
    EXPECT_FALSE(done[0].isWindowSelection);
    EXPECT_EQ(view.state(), SelectionView::State::selected);
}

// The pointer runs on onto the next display: the region stops at this
// view's edge, which the completion and the size label report.
TEST_F(SelectionViewTest, ADragPastAnEdgeStopsAtIt)
{
    const double w = screen.width();
    const double h = screen.height();
    // Each drag ends outside the screen on one side or more. In the first, x would run 180 points
    // past the right edge, so the width stays at the 120 points left there, while y runs freely
    // from 300 down to 100.
    const struct {
        QPointF from;
        QPointF to;
        QRectF expected;
    } cases[] = {
        { { w - 120, 300 }, { w + 180, 100 }, { w - 120, 100, 120, 200 } },
        { { 120, 300 }, { -200, 500 }, { 0, 300, 120, 200 } },
        { { 300, h - 50 }, { 500, h + 400 }, { 300, h - 50, 200, 50 } },
        { { 300, 40 }, { 100, -300 }, { 100, 0, 200, 40 } },
    };
    for (const auto& c : cases) {
        // Makes the count below cover this drag alone. The region of the previous round is still
        // selected, and the next press, outside it, has to start a new one.
        delegate.calls.clear();
        drawRegion(c.from, c.to);
        const auto done = delegate.completions();
        ASSERT_EQ(done.size(), 1u) << c.to.x() << "," << c.to.y();
        EXPECT_EQ(done[0].rect, c.expected) << c.to.x() << "," << c.to.y();
        EXPECT_EQ(view.currentSelectionRect(), c.expected);
    }
}

TEST_F(SelectionViewTest, RegionsBelowFivePointsEitherWayAreDiscardedSilently)
{
    // 14 - 10 = 4 points is too narrow in the first case and too low in the second, though the
    // other side measures 100.
    const std::pair<QPointF, QPointF> cases[] = { { { 10, 10 }, { 14, 110 } }, { { 10, 10 }, { 110, 14 } } };
    for (const auto& [from, to] : cases) {
        drawRegion(from, to);
        EXPECT_TRUE(delegate.completions().empty());
        EXPECT_EQ(view.currentSelectionRect(), std::nullopt);
        EXPECT_EQ(view.state(), SelectionView::State::idle);
    }
    // Exactly 5 by 5 is the smallest region that is kept.
    drawRegion({ 10, 10 }, { 15, 15 });
    EXPECT_EQ(delegate.completions().size(), 1u);
}

TEST_F(SelectionViewTest, MovingAndResizingReportAdjustmentsChangesAndACompletion)
{
    // Places a region without a drag, so the press that follows lands inside it and moves it.
    view.updateSelectionRect(QRectF(100, 100, 200, 100));
    view.setSelectionAdjustmentBounds(QRectF(0, 0, 400, 400));
    press({ 200, 150 });
    // The pointer travels (250, 10), which would put x at 350. With a width of 200 and a limit of
    // 400, x stops at 200, while y moves freely to 110.
    dragTo({ 450, 160 });
    release({ 450, 160 });
    // Must be fatal: back() on an empty vector is undefined.
    ASSERT_FALSE(delegate.completions().empty());
    // Stopped with its right edge on the limit; the size never changes.
    EXPECT_EQ(delegate.completions().back().rect, QRectF(200, 110, 200, 100));
    EXPECT_EQ(delegate.starts.back(), SelectionStartReason::adjustment);

    // Drag the top-left handle past the opposite corner.
    press({ 200, 210 });
    // The handle sits at (200, 210), the top left of the moved region. The right edge at 400 and
    // the bottom at 110 stay fixed, so x stops at 395 and the height at 5.
    dragTo({ 500, 50 });
    release({ 500, 50 });
    EXPECT_EQ(delegate.completions().back().rect, QRectF(395, 110, 5, 5));
}

TEST_F(SelectionViewTest, AspectLockedResizeOfTheTopHandleGrowsAboutTheCentre)
{
    view.setAspectRatio(2);
    // The top goes to 250, so the height is 150 and the width 2 * 150 = 300. The extra 100 points
    // are shared by both sides, which takes x from 100 to 50 and keeps the centre at 200.
    view.resizeByExternalDrag(SelectionView::HandlePosition::topCenter, QRectF(100, 100, 200, 100), { 200, 250 });
    EXPECT_EQ(view.currentSelectionRect(), QRectF(50, 100, 300, 150));
    // A 9:16 ratio with a corner handle never goes below 5 points either way.
    view.setAspectRatio(0.5625);
    // The pointer is left of the fixed corner, so the width falls to its minimum of 5, and the
    // height follows from the ratio as 5 / 0.5625, about 8.89.
    view.resizeByExternalDrag(SelectionView::HandlePosition::bottomRight, QRectF(100, 100, 200, 100), { 0, 500 });
    const QRectF tiny = *view.currentSelectionRect();
    EXPECT_GE(tiny.width(), 5);
    EXPECT_NEAR(tiny.height(), 5 / 0.5625, 1e-9);
    // Ends a resize that was driven without mouse events on the view; the completion carries the
    // last rectangle.
    view.finalizeExternalResize();
    EXPECT_EQ(delegate.completions().back().rect, tiny);
}

TEST_F(SelectionViewTest, InvalidRatiosDrawFreely)
{
    for (const double ratio : { 0.0, -2.0, std::numeric_limits<double>::infinity() }) {
        view.setAspectRatio(ratio);
        drawRegion({ 100, 100 }, { 400, 150 });
        EXPECT_EQ(delegate.completions().back().rect, QRectF(100, 100, 300, 50));
        // The next round presses at (100, 100), a corner of the region just drawn. Left in place,
        // that region would have its handle grabbed instead of a new one being drawn.
        view.updateSelectionRect(QRectF(0, 0, 0, 0));
    }
}

TEST_F(SelectionViewTest, LockedRegionsReportDoubleClicksAndIgnoreNewPresses)
{
    view.updateSelectionRect(QRectF(100, 100, 200, 100));
    view.setSelectionLocked(true);
    // Outside the region, where an unlocked view would begin a new selection.
    press({ 500, 400 });
    release({ 500, 400 });
    EXPECT_EQ(view.currentSelectionRect(), QRectF(100, 100, 200, 100));
    EXPECT_TRUE(delegate.starts.empty());

    doubleClick({ 150, 150 });
    doubleClick({ 500, 400 });
    // With interaction off, the same pair of double clicks yields one mask report and no inside
    // report, so four double clicks give three entries.
    view.setSelectionInteractionEnabled(false);
    doubleClick({ 150, 150 });
    doubleClick({ 500, 400 });
    // Picks the double-click reports by prefix, so other calls recorded along the way do not
    // disturb the comparison.
    std::vector<std::string> doubles;
    for (const auto& c : delegate.calls) {
        if (c.name.starts_with("double")) {
            doubles.push_back(c.name);
        }
    }
    EXPECT_EQ(doubles, (std::vector<std::string> { "doubleInside", "doubleMask", "doubleMask" }));
}

TEST_F(SelectionViewTest, APressInsideTheRegionWithAToolActiveChangesNothing)
{
    view.updateSelectionRect(QRectF(100, 100, 200, 100));
    view.setAnnotationToolActive(true);
    // The same gesture moves the region when no tool is active. Here not even a start may be
    // reported.
    press({ 200, 150 });
    dragTo({ 260, 170 });
    release({ 260, 170 });
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_EQ(view.currentSelectionRect(), QRectF(100, 100, 200, 100));
}

// Adds two windows to the scene: one that lies fully on the screen, and one that shows a single
// point at the right edge. The base set-up has to run first, since the second frame is computed
// from the screen's width.
class HoverTest : public SelectionViewTest {
protected:
    void SetUp() override
    {
        SelectionViewTest::SetUp();
        // Frames in global display coordinates (y down from the primary's top).
        detector.apply({ DetectedWindow { QStringLiteral("editor"), 42, 0, QRectF(50, 60, 200, 100) },
            DetectedWindow { QStringLiteral("sliver"), 43, 0, QRectF(screen.width() - 1, 300, 50, 50) } });
        view.setWindowDetector(&detector);
    }
    WindowDetector detector;
};

TEST_F(HoverTest, AClickOnAHighlightedWindowSelectsItsWholeFrameWithinTheClickThreshold)
{
    const double h = screen.height();
    // 100 points below the top of the screen, inside the frame's 60 to 160. In y-up points the
    // frame's lower edge is at h - 160, the y expected below.
    hover({ 100, h - 100 });
    EXPECT_EQ(view.hoverWindowID(), 42u);
    EXPECT_EQ(view.hoverWindowRect(), QRectF(50, h - 160, 200, 100));
    ASSERT_FALSE(delegate.hovers.empty());
    EXPECT_EQ(delegate.hovers.back(), 42u);

    press({ 100, h - 100 });
    // 3 points on each axis are 4.24 along the diagonal and still count as a click, while 4 points
    // along one axis, in the next test, do not. The travel is thus judged per axis.
    dragTo({ 103, h - 97 });
    release({ 103, h - 97 });
    const auto done = delegate.completions();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(done[0].isWindowSelection);
    EXPECT_EQ(done[0].windowID, 42u);
    EXPECT_EQ(done[0].rect, QRectF(50, h - 160, 200, 100));
}

TEST_F(HoverTest, FourPointsOfTravelTurnAWindowClickIntoARegionFromThePressPoint)
{
    const double h = screen.height();
    hover({ 100, h - 100 });
    press({ 100, h - 100 });
    // This move reaches the threshold and the next one draws the region out. The corner stays at
    // the press point, x 100, not at 104 where the click turned into a drag.
    dragTo({ 104, h - 100 });
    dragTo({ 140, h - 140 });
    release({ 140, h - 140 });
    const auto done = delegate.completions();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_FALSE(done[0].isWindowSelection);
    EXPECT_EQ(done[0].rect, QRectF(100, h - 140, 40, 40));
}

TEST_F(HoverTest, ASliverOfAWindowAtMostOnePointWideClearsTheHighlight)
{
    const double h = screen.height();
    hover({ 100, h - 100 });
    ASSERT_EQ(view.hoverWindowID(), 42u);
    // 320 points below the top, within the height of the second window, whose frame starts one
    // point before the right edge.
    hover({ screen.width() - 0.5, h - 320 });
    EXPECT_EQ(view.hoverWindowID(), std::nullopt);
    EXPECT_EQ(delegate.hovers.back(), std::nullopt);
}

} // namespace
