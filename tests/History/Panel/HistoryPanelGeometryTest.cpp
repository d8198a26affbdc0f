/*
 * Checks the pure calculations behind the panel: the dialog's frame, the measures of the notch
 * island, the island's outline, and the filters with their search scopes. No window or store is
 * needed; the helpers build a screen description or a history entry from a few values, and the
 * static functions are called on them. Screen coordinates run upwards, so a top edge is y plus
 * height. The tables favour values on either side of a limit, to show where a minimum or margin
 * takes over.
 */
#include "History/Panel/HistoryNotchGeometry.h"
#include "History/Panel/HistoryNotchShellView.h"
#include "History/Panel/HistoryPanelController.h"
#include "History/Panel/HistoryPanelFilter.h"
#include "History/Panel/HistoryPanelPresentation.h"

#include <QPainterPath>

#include <gtest/gtest.h>

namespace {

// A screen 900 high whose side areas hang from its top edge, hence the y of 900 - topInset. A side
// width of zero leaves that area unset, which is how a screen without a notch, or with one side
// missing, is described.
HistoryNotchGeometry::Screen screen(double width, double topInset, double left, double right)
{
    HistoryNotchGeometry::Screen s;
    s.frame = QRectF(0, 0, width, 900);
    s.insets.safeAreaTopInset = topInset;
    if (left > 0) {
        s.insets.auxiliaryTopLeftArea = QRectF(0, 900 - topInset, left, topInset);
    }
    if (right > 0) {
        s.insets.auxiliaryTopRightArea = QRectF(width - right, 900 - topInset, right, topInset);
    }
    return s;
}

// The filters need just a name and a kind, so the entry gets a fixed date and its file need not
// exist.
HistoryEntry entry(const QString& name, HistoryEntryKind kind)
{
    return { QUrl::fromLocalFile("/h/" + name), historyDistantPast(), std::move(kind), std::nullopt };
}

} // namespace

TEST(HistoryPanelGeometry, DialogTakesSeventyPercentOfTheVisibleWidthWithinItsMargins)
{
    // 1440 gives 70 percent, 1008. For 500 that would be 350, so the minimum of 420 applies. 448
    // less 14 on each side is exactly 420, and at 400 the margins win over the minimum: 400 - 28 =
    // 372.
    const struct {
        double visibleWidth;
        double width;
    } cases[] = { { 400, 372 }, { 1440, 1008 }, { 500, 420 }, { 448, 420 } };
    for (const auto& c : cases) {
        const QRectF visible(100, 50, c.visibleWidth, 800);
        const QRectF frame = HistoryPanelController::dialogFrame(visible);
        EXPECT_DOUBLE_EQ(frame.width(), c.width) << c.visibleWidth;
        EXPECT_DOUBLE_EQ(frame.height(), 222);
        EXPECT_DOUBLE_EQ(frame.center().x(), visible.center().x());
        // Its top edge is 12 points below the top of the visible frame (y-up).
        EXPECT_DOUBLE_EQ(frame.y() + frame.height(), visible.y() + visible.height() - 12);
    }
    // Without a screen the frame is worked out for one of 1200 by 800: the width is 840, x is
    // (1200 - 840) / 2 = 180, and y is 800 - 12 - 222 = 566.
    EXPECT_EQ(HistoryPanelController::dialogFrame(std::nullopt), QRectF(180, 566, 840, 222));
}

// The frame is half-open, so a point on the edge shared by two adjoining frames belongs to one of
// them. QRectF::contains would count the right and top edges too.
TEST(HistoryPanelGeometry, FrameHoldsItsMinimumEdgesOnly)
{
    const QRectF frame(100, 200, 300, 222);
    EXPECT_TRUE(HistoryPanelController::frameContains(frame, { 100, 300 })); // left edge
    EXPECT_TRUE(HistoryPanelController::frameContains(frame, { 250, 200 })); // bottom edge
    EXPECT_FALSE(HistoryPanelController::frameContains(frame, { 400, 300 })); // right edge
    EXPECT_FALSE(HistoryPanelController::frameContains(frame, { 250, 422 })); // top edge
    EXPECT_FALSE(HistoryPanelController::frameContains(frame, { 99.5, 300 }));
}

TEST(HistoryPanelGeometry, NotchMeasuresOfAScreen)
{
    const auto notched = HistoryNotchGeometry::geometry(screen(1512, 32, 661, 661));
    // What the side areas leave free: 1512 - 661 - 661 = 190.
    EXPECT_DOUBLE_EQ(notched.notchWidth, 190);
    EXPECT_DOUBLE_EQ(notched.notchLeadingX, 661);
    EXPECT_DOUBLE_EQ(notched.notchHeight, 32);
    EXPECT_DOUBLE_EQ(notched.screenWidth, 1512);

    const auto narrow = HistoryNotchGeometry::geometry(screen(1512, 32, 700, 700));
    // The gap is 1512 - 1400 = 112, which is raised to the minimum of 120.
    EXPECT_DOUBLE_EQ(narrow.notchWidth, 120);

    const auto external = HistoryNotchGeometry::geometry(screen(1920, 0, 0, 0));
    EXPECT_DOUBLE_EQ(external.notchWidth, 200);
    EXPECT_DOUBLE_EQ(external.notchLeadingX, 860);
    EXPECT_DOUBLE_EQ(external.notchHeight, 24);
    EXPECT_EQ(external.collapsedSize(), QSizeF(200, 24));

    // An inset without both side areas keeps the centred housing at the inset's height.
    const auto oneSided = HistoryNotchGeometry::geometry(screen(1920, 30, 800, 0));
    EXPECT_DOUBLE_EQ(oneSided.notchWidth, 200);
    EXPECT_DOUBLE_EQ(oneSided.notchHeight, 30);

    const auto none = HistoryNotchGeometry::geometry(std::nullopt);
    // No screen counts as one 1200 wide, so the centred 200 starts at 500.
    EXPECT_DOUBLE_EQ(none.screenWidth, 1200);
    EXPECT_DOUBLE_EQ(none.notchLeadingX, 500);
}

TEST(HistoryPanelGeometry, ExpandedIslandWidthAndFilterViewport)
{
    // The island takes 74 percent of the screen: 1512 gives 1118.88. At 300 that would be 222, so
    // the minimum of 320 applies, even though it is wider than the screen.
    const struct {
        double screenWidth;
        double expandedWidth;
    } cases[] = { { 1512, 1118.88 }, { 1200, 888 }, { 4000, 2960 }, { 1920, 1420.8 }, { 300, 320 } };
    for (const auto& c : cases) {
        const auto g = HistoryNotchGeometry::geometry(screen(c.screenWidth, 0, 0, 0));
        EXPECT_NEAR(g.expandedSize().width(), c.expandedWidth, 1e-9) << c.screenWidth;
        EXPECT_DOUBLE_EQ(g.expandedSize().height(), 208);
    }
    const auto notched = HistoryNotchGeometry::geometry(screen(1512, 32, 661, 661));
    // floor(661 - (1512 - 1118.88) / 2 - 30) = 434
    EXPECT_DOUBLE_EQ(notched.filterViewportWidth(30), 434);
    const auto wideHousing = HistoryNotchGeometry::geometry(screen(1512, 32, 10, 10));
    // Here the sum is 10 - 196.56 - 30, below zero; the width is held at 1 so that it never turns
    // negative.
    EXPECT_DOUBLE_EQ(wideHousing.filterViewportWidth(30), 1);
}

TEST(HistoryPanelGeometry, IslandPathClampsItsRadiiToTheRectangle)
{
    const QRectF small(0, 0, 100, 10);
    // Both radii come down to 10, the height of the rectangle; unclamped, the curves would run
    // past its edges.
    EXPECT_DOUBLE_EQ(HistoryNotchShellView::clampedFlare(small, 14), 10);
    EXPECT_DOUBLE_EQ(HistoryNotchShellView::clampedCorner(small, 14, 20), 10);
    const QPainterPath path = HistoryNotchShellView::islandPath(small, 14, 20);
    // The top edge spans the whole width; the body runs from x 10 to 90.
    EXPECT_EQ(path.elementAt(0), QPointF(0, 10));
    EXPECT_EQ(path.elementAt(1), QPointF(100, 10));
    EXPECT_DOUBLE_EQ(path.boundingRect().width(), 100);
    // This point lies left of the body, in the part the flare cuts away, although it is inside the
    // rectangle.
    EXPECT_FALSE(path.contains(QPointF(5, 2)));
    EXPECT_TRUE(path.contains(QPointF(50, 5)));

    const QRectF island(0, 0, 200, 32);
    EXPECT_DOUBLE_EQ(HistoryNotchShellView::clampedFlare(island, 4), 4);
    EXPECT_DOUBLE_EQ(HistoryNotchShellView::clampedCorner(island, 4, 10), 10);
    // An empty rectangle must give an empty path, not curves with radii left over.
    EXPECT_TRUE(HistoryNotchShellView::islandPath(QRectF(), 4, 10).boundingRect().isEmpty());
}

TEST(HistoryPanelFilters, WhatEachFilterAdmitsAndOffers)
{
    const auto noFavorites = [](const QUrl&) { return false; };
    // The extension is matched without regard to case. A GIF is an image by kind, yet it does not
    // bring up the screenshots filter.
    const std::vector<HistoryEntry> gifOnly { entry("a.GIF", HistoryEntryKind::image()) };
    EXPECT_EQ(HistoryPanelFilters::availableFilters(gifOnly, noFavorites),
        (std::set { HistoryPanelFilter::all, HistoryPanelFilter::gif }));
    EXPECT_EQ(HistoryPanelFilters::availableFilters({}, noFavorites), std::set { HistoryPanelFilter::all });

    const std::vector<HistoryEntry> mixed { entry("1.png", HistoryEntryKind::image()),
        entry("2.color", HistoryEntryKind::color("#a1b2c3")), entry("3.mov", HistoryEntryKind::video()),
        entry("4.gif", HistoryEntryKind::image()), entry("5.txt", HistoryEntryKind::textContent(nullptr)),
        entry("6.fileref", HistoryEntryKind::fileList(nullptr)), entry("7.png", HistoryEntryKind::image()) };
    const auto favorite = [](const QUrl& url) { return url.path().endsWith("7.png"); };
    // The numbers are indexes into mixed. Index 3, the GIF, is missing from screenshots, and the
    // .mov at index 2 passes the mp4 filter because the kind decides there, not the extension.
    const struct {
        HistoryPanelFilter filter;
        std::vector<int> kept;
    } cases[] = {
        { HistoryPanelFilter::all, { 0, 1, 2, 3, 4, 5, 6 } },
        { HistoryPanelFilter::favorites, { 6 } },
        { HistoryPanelFilter::screenshots, { 0, 6 } },
        { HistoryPanelFilter::gif, { 3 } },
        { HistoryPanelFilter::mp4, { 2 } },
        { HistoryPanelFilter::colors, { 1 } },
        { HistoryPanelFilter::text, { 4 } },
        { HistoryPanelFilter::files, { 5 } },
    };
    for (const auto& c : cases) {
        const auto kept = HistoryPanelFilters::filteredEntries(mixed, c.filter, favorite);
        // Has to stop the test on a mismatch, as the loop below indexes the expected list by the
        // size of the actual one.
        ASSERT_EQ(kept.size(), c.kept.size()) << HistoryPanelFilters::titleKey(c.filter).toStdString();
        for (size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].fileURL, mixed[static_cast<size_t>(c.kept[i])].fileURL);
        }
    }
    EXPECT_EQ(HistoryPanelFilters::availableFilters(mixed, favorite).size(), 8u);
}

TEST(HistoryPanelFilters, SearchScopesAndPixelSizes)
{
    EXPECT_EQ(HistoryPanelFilters::searchScope(HistoryPanelFilter::favorites), HistorySearchScope::colorsAndText);
    EXPECT_EQ(HistoryPanelFilters::searchScope(HistoryPanelFilter::files), HistorySearchScope::files);
    // Filters without a search have no scope and no placeholder, so a caller has to handle the
    // empty optional.
    EXPECT_FALSE(HistoryPanelFilters::searchScope(HistoryPanelFilter::gif));
    EXPECT_FALSE(HistoryPanelFilters::searchPlaceholder(HistoryPanelFilter::mp4));
    // The second argument is the display scale: 180 points become 360 pixels in the dialog, and
    // 150 become 300 in the island.
    EXPECT_EQ(HistoryPanelPresentationMetrics::previewPixelSize(HistoryPanelPresentation::dialog, 2), 360);
    EXPECT_EQ(HistoryPanelPresentationMetrics::previewPixelSize(HistoryPanelPresentation::notch, 2), 300);
}
