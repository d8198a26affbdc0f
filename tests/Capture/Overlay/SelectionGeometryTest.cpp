/*
 * Checks the pure geometry functions of SelectionView with plain numbers, without creating a view.
 * Coordinates are y up: a rectangle's y is its lower edge, and its top is y plus height. The tests
 * share no state and can run in any order.
 */
#include "Capture/Overlay/SelectionView.h"

#include <gtest/gtest.h>

namespace {

using H = SelectionView::HandlePosition;

TEST(SelectionGeometry, HandlePointsAndHitTestInTheirFixedOrder)
{
    // The order is top left, top right, bottom left, bottom right, then the middles of top,
    // bottom, left and right. It decides which handle wins where squares overlap: in the 6 by 6
    // case below, (1, 1) is nearest to the bottom-left handle, yet the top-left square, y 0 to 12,
    // is tried first.
    const std::vector<QPointF> expected { { 0, 50 }, { 100, 50 }, { 0, 0 }, { 100, 0 }, { 50, 50 }, { 50, 0 },
        { 0, 25 }, { 100, 25 } };
    EXPECT_EQ(SelectionView::handlePositions(QRectF(0, 0, 100, 50)), expected);
    // The first square that contains the point wins, not the nearest.
    EXPECT_EQ(SelectionView::hitTestHandle(QPointF(1, 1), QRectF(0, 0, 6, 6), 12), H::topLeft);
    // Squares of 12 reach 6 points from their handle, so the centre of this rectangle lies in none
    // of them.
    EXPECT_EQ(SelectionView::hitTestHandle(QPointF(50, 25), QRectF(0, 0, 100, 50), 12), std::nullopt);
    // Lower and left edges of a square are inside, upper and right edges outside.
    EXPECT_EQ(SelectionView::hitTestHandle(QPointF(94, 44), QRectF(0, 0, 100, 50), 12), H::topRight);
    EXPECT_EQ(SelectionView::hitTestHandle(QPointF(106, 44), QRectF(0, 0, 100, 50), 12), std::nullopt);
}

struct FreeResizeCase {
    H handle;
    QPointF pointer;
    QRectF expected;
};

TEST(SelectionGeometry, FreeResizeFollowsThePointerAndStopsFivePointsShort)
{
    const QRectF original(100, 100, 200, 100);
    const QRectF limits(0, 0, 1000, 1000);
    // In the first case the pointer passes both opposite edges: x stops at 300 - 5 = 295, and the
    // height shrinks to 5 above the fixed bottom at 100. In the third, the pointer's y is ignored
    // and x is held to the limit of 1000, which gives a width of 900.
    const FreeResizeCase cases[] = {
        { H::topLeft, { 500, 50 }, QRectF(295, 100, 5, 5) },
        { H::bottomRight, { 400, 50 }, QRectF(100, 50, 300, 150) },
        { H::rightCenter, { 2000, 900 }, QRectF(100, 100, 900, 100) },
        { H::topCenter, { 0, -50 }, QRectF(100, 100, 200, 5) },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SelectionView::freeResized(original, c.handle, c.pointer, limits), c.expected) << int(c.handle);
    }
}

TEST(SelectionGeometry, MoveClampKeepsTheSizeAndStaysInsideTheLimits)
{
    const QRectF limits(0, 0, 1000, 800);
    // 950 + 100 would end at 1050, so x goes back to 900; in the next line the top would be at
    // 840, so y becomes 750.
    EXPECT_EQ(SelectionView::moveClamped(QRectF(950, 10, 100, 50), limits), QRectF(900, 10, 100, 50));
    EXPECT_EQ(SelectionView::moveClamped(QRectF(-20, 790, 100, 50), limits), QRectF(0, 750, 100, 50));
    // Larger than the limits: it sticks to the left and bottom edges.
    EXPECT_EQ(SelectionView::moveClamped(QRectF(30, 30, 1200, 900), limits), QRectF(0, 0, 1200, 900));
}

TEST(SelectionGeometry, AspectLockedDrawingGrowsFromTheAnchorWithinTheBounds)
{
    const QRectF bounds(0, 0, 1000, 1000);
    const double r = 16.0 / 9.0;
    // The larger extent leads: 300 across asks for a height of 300 * 9 / 16 = 168.75, though the
    // pointer rose by just 50.
    EXPECT_EQ(SelectionView::aspectLockedDrawing({ 100, 100 }, { 400, 150 }, r, bounds), QRectF(100, 100, 300, 168.75));
    // The bounds leave 1000 - 100 = 900 points to the right of the anchor, and the height follows
    // the reduced width.
    const QRectF wide = SelectionView::aspectLockedDrawing({ 100, 100 }, { 1500, 150 }, r, bounds);
    EXPECT_DOUBLE_EQ(wide.width(), 900);
    EXPECT_DOUBLE_EQ(wide.height(), 506.25);
    // Towards the lower left: the rectangle ends at the anchor.
    EXPECT_EQ(SelectionView::aspectLockedDrawing({ 500, 500 }, { 300, 400 }, 2, bounds), QRectF(300, 400, 200, 100));
}

TEST(SelectionGeometry, RatioLocksOnlyWhenFiniteAndPositive)
{
    EXPECT_TRUE(SelectionView::ratioLocks(1.5));
    for (const auto ratio : { std::optional<double>(), std::optional<double>(0.0), std::optional<double>(-1.0),
             std::optional<double>(std::numeric_limits<double>::infinity()),
             std::optional<double>(std::numeric_limits<double>::quiet_NaN()) }) {
        EXPECT_FALSE(SelectionView::ratioLocks(ratio));
    }
}

TEST(SelectionGeometry, SizeLabelTruncatesAndSitsFourPointsAboveTheRectangle)
{
    EXPECT_EQ(SelectionView::sizeLabelText(QRectF(0, 0, 99.9, 50.2), std::nullopt), "99 x 50");
    EXPECT_EQ(SelectionView::sizeLabelText(QRectF(0, 0, 1280, 720), std::nullopt), "1280 x 720");
    EXPECT_EQ(SelectionView::sizeLabelText(QRectF(0, 0, 10, 10), QStringLiteral("Scrolling")), "Scrolling");
    // 30 + 50 is the top edge, and the gap of 4 puts the chip at 84.
    const QRectF chip = SelectionView::sizeLabelChipRect(QRectF(20, 30, 100, 50), std::nullopt);
    EXPECT_DOUBLE_EQ(chip.x(), 20);
    EXPECT_DOUBLE_EQ(chip.y(), 84);
}

} // namespace
