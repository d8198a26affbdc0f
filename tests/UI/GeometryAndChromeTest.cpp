/*
 * Checks the helpers that place and colour floating controls. The geometry tests convert between
 * Qt's coordinates, where y grows downwards, and coordinates where y grows upwards, and the
 * placement test works in the latter. The colour tests build palettes that differ in their window
 * colour and check that the dark or light form is picked from it, both by the plain functions and
 * by a view whose palette changes while it exists.
 */
#include "UI/AdaptiveChrome.h"
#include "UI/AdaptiveChromeSurfaceView.h"
#include "UI/FloatingControlChrome.h"
#include "UI/YUpGeometry.h"

#include <QApplication>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

// One rectangle in both systems. The flipped y is height - y - rectangle height, so the first case
// gives 600 - 0 - 50 = 550. The same formula leads back, which is why each case is checked both
// ways.
struct ViewCase {
    QRectF view;
    double height;
    QRectF widget;
};

TEST(YUpGeometry, ViewRectsFlipAboutTheViewHeightBothWays)
{
    const ViewCase cases[] = {
        { QRectF(0, 0, 100, 50), 600, QRectF(0, 550, 100, 50) },
        { QRectF(10, 590, 20, 10), 600, QRectF(10, 0, 20, 10) },
        { QRectF(-5, -10, 30, 40), 100, QRectF(-5, 70, 30, 40) },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(YUpGeometry::viewToWidget(c.view, c.height), c.widget);
        EXPECT_EQ(YUpGeometry::widgetToView(c.widget, c.height), c.view);
    }
    // A point has no height of its own to subtract, so y 0 becomes 600 and not something less.
    EXPECT_EQ(YUpGeometry::viewToWidget(QPointF(3, 0), 600), QPointF(3, 600));
    EXPECT_EQ(YUpGeometry::widgetToView(QPointF(3, 600), 600), QPointF(3, 0));
}

TEST(YUpGeometry, ScreenCoordinatesStartAtThePrimaryDisplaysBottomLeft)
{
    // A primary display that Qt places right of a secondary one.
    const QRectF primary(1920, 0, 1440, 900);
    EXPECT_EQ(YUpGeometry::globalToScreen(QPointF(1920, 900), primary), QPointF(0, 0));
    EXPECT_EQ(YUpGeometry::globalToScreen(QPointF(1920, 0), primary), QPointF(0, 900));
    const QRectF secondary(0, 100, 1920, 1080);
    // The x is taken from the primary's left edge, 0 - 1920 = -1920. The y is the distance from
    // the secondary's bottom edge up to the primary's, 900 - (100 + 1080) = -280.
    EXPECT_EQ(YUpGeometry::globalToScreen(secondary, primary), QRectF(-1920, -280, 1920, 1080));
    EXPECT_EQ(YUpGeometry::screenToGlobal(QRectF(-1920, -280, 1920, 1080), primary), secondary);
    EXPECT_EQ(YUpGeometry::screenToGlobal(QPointF(10, 20), primary), QPointF(1930, 880));
}

struct PlacementCase {
    QRectF anchor;
    std::optional<QRectF> visible;
    QPointF expected;
};

// The control is 216 by 32 and lines up 8 points inside the anchor's right edge: 500 - 216 - 8 =
// 276. It sits 8 points above the top edge: 400 + 8 = 408. In the second case the top would be at
// 860 + 8 + 32 = 900, past the visible 875, so it goes below.
TEST(FloatingControlChrome, OriginSitsAboveTheAnchorAndStaysInsideTheVisibleFrame)
{
    const QRectF visible(0, 0, 1440, 875);
    const PlacementCase cases[] = {
        { QRectF(100, 100, 400, 300), visible, QPointF(276, 408) },
        // No room above: 8 points below the anchor's bottom.
        { QRectF(100, 560, 400, 300), visible, QPointF(276, 560 - 32 - 8) },
        // No visible frame: no clamping.
        { QRectF(-300, 900, 100, 100), std::nullopt, QPointF(-300 + 100 - 216 - 8, 1008) },
        // Clamped into the 4-point margin on the left.
        { QRectF(-300, 100, 100, 100), visible, QPointF(4, 208) },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FloatingControlChrome::origin(QSizeF(216, 32), c.anchor, c.visible), c.expected) << c.anchor.y();
    }
}

QPalette paletteWithWindow(QColor window)
{
    // Starts from the application's palette and changes just the window colour, so a different
    // result can come from that colour alone.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, window);
    return palette;
}

TEST(AdaptiveChrome, AppearanceFollowsTheWindowColourAndPicksTheMatchingForm)
{
    const QPalette dark = paletteWithWindow(QColor(30, 30, 30));
    const QPalette light = paletteWithWindow(QColor(240, 240, 240));
    EXPECT_TRUE(AdaptiveChrome::isDark(dark));
    EXPECT_FALSE(AdaptiveChrome::isDark(light));
    const QColor darkFloating = AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::floatingBackground, dark);
    // Rounding to an 8-bit channel shifts a value by at most half of 1/255, about 0.00196, so the
    // tolerance of 0.002 allows for it.
    EXPECT_NEAR(darkFloating.redF(), 0.15, 0.002);
    EXPECT_NEAR(darkFloating.alphaF(), 0.94, 0.002);
    const QColor lightFloating = AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::floatingBackground, light);
    EXPECT_NEAR(lightFloating.redF(), 0.98, 0.002);
    EXPECT_NEAR(lightFloating.alphaF(), 0.96, 0.002);
    EXPECT_EQ(AdaptiveChrome::colorName(AdaptiveChrome::Color::separator), "vistel.separator");
}

TEST(AdaptiveChromeSurfaceView, RecoloursOnAPaletteChangeWithoutBeingRebuilt)
{
    AdaptiveChromeSurfaceView view(AdaptiveChromeSurfaceView::Style::floating, 10, 1);
    view.setPalette(paletteWithWindow(QColor(30, 30, 30)));
    EXPECT_NEAR(view.backgroundColor().redF(), 0.15, 0.002);
    // The same view gets the second palette, so a colour kept from the first one would show here
    // as 0.15.
    view.setPalette(paletteWithWindow(QColor(240, 240, 240)));
    EXPECT_NEAR(view.backgroundColor().redF(), 0.98, 0.002);
    EXPECT_NEAR(view.backgroundColor().alphaF(), 0.96, 0.002);
    EXPECT_NEAR(view.borderColor().alphaF(), 0.16, 0.002);
    EXPECT_TRUE(view.clipsToBounds());
    EXPECT_EQ(view.size(), QSize(0, 0));
    AdaptiveChromeSurfaceView flat(AdaptiveChromeSurfaceView::Style::card, 0, 0);
    EXPECT_FALSE(flat.clipsToBounds());
}

} // namespace
