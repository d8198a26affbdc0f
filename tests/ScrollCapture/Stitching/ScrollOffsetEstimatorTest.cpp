/*
 * Checks ScrollOffsetEstimator::exactOverlap, which takes the newer frame first and the older
 * second and returns an estimate or nothing. The offset is the top of the newer window minus that
 * of the older, so scrolling down the page gives a positive number. Frames that are too small,
 * unequal, blank, or ambiguous in their movement must give nothing.
 */
#include "ScrollCapture/Stitching/ScrollOffsetEstimator.h"

#include "support/scroll/GeneratedPage.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>

namespace {

QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(255, 255, 255));
    return image;
}

TEST(ScrollOffsetEstimatorTest, SmallOrMismatchedFramesGiveNothing)
{
    const QImage page = generatedPage(96, 400, 2);
    // Both pairs do overlap, by four rows here and three below, so it is their size that leaves
    // them without an answer.
    EXPECT_FALSE(ScrollOffsetEstimator::exactOverlap(page.copy(0, 0, 11, 8), page.copy(0, 4, 11, 8)));
    EXPECT_FALSE(ScrollOffsetEstimator::exactOverlap(page.copy(0, 0, 12, 7), page.copy(0, 4, 12, 7)));
    EXPECT_FALSE(ScrollOffsetEstimator::exactOverlap(frameAt(page, 0, 100), frameAt(page, 0, 101)));
    EXPECT_FALSE(ScrollOffsetEstimator::exactOverlap(QImage(), QImage()));
    // Blank frames: no band has enough texture.
    EXPECT_FALSE(ScrollOffsetEstimator::exactOverlap(blank(96, 100), blank(96, 100)));
}

TEST(ScrollOffsetEstimatorTest, IdenticalAndScrolledFrames)
{
    const QImage page = generatedPage(96, 2000, 2);
    const QImage previous = frameAt(page, 500, 200);
    // Identical frames give a real estimate with offset 0, which callers must tell apart from no
    // estimate.
    EXPECT_EQ(ScrollOffsetEstimator::exactOverlap(previous, previous.copy()), (ScrollOffsetEstimate { 0, 0, true }));

    const auto forward = ScrollOffsetEstimator::exactOverlap(frameAt(page, 530, 200), previous);
    ASSERT_TRUE(forward);
    EXPECT_EQ(forward->offset, 30);
    EXPECT_FALSE(forward->appendsAtBottom);
    EXPECT_GE(forward->joinRow, 0);
    // With offset 30, the frames share 200 - 30 = 170 rows, and the join has to lie among them.
    EXPECT_LT(forward->joinRow, 170);

    EXPECT_EQ(ScrollOffsetEstimator::exactOverlap(frameAt(page, 470, 200), previous),
        (ScrollOffsetEstimate { -30, 0, true }));
    // Wider frames are reduced to 96 columns first.
    const QImage wide = generatedPage(500, 1200, 4);
    const auto reduced = ScrollOffsetEstimator::exactOverlap(frameAt(wide, 420, 300), frameAt(wide, 400, 300));
    ASSERT_TRUE(reduced);
    // Only the columns are reduced, so the offset still counts full image rows: 420 - 400 = 20.
    EXPECT_EQ(reduced->offset, 20);
}

TEST(ScrollOffsetEstimatorTest, AmbiguousOrPartlyMovedFramesGiveNothing)
{
    // Rows repeating every 18: a move of 6 is voted for at 6 - 18 and 6 + 18 too.
    const QImage page = generatedPage(96, 400, 2);
    QImage repeating = blank(96, 18 * 20);
    for (int y = 0; y < repeating.height(); ++y) {
        std::memcpy(repeating.scanLine(y), page.constScanLine(40 + y % 18), size_t(page.bytesPerLine()));
    }
    // The windows are 42 - 36 = 6 rows apart, and with period 18 the offsets -12 and 24 fit
    // equally well.
    EXPECT_FALSE(ScrollOffsetEstimator::exactOverlap(frameAt(repeating, 42, 200), frameAt(repeating, 36, 200)));

    // One textured band moved, two stayed: offset 0 wins but a band moved.
    const QImage moved = generatedPage(96, 1000, 8);
    QImage previous = frameAt(moved, 300, 200);
    QImage current = previous.copy();
    const QImage shifted = frameAt(moved, 320, 200);
    for (int y = 0; y < 200; ++y) {
        // At four bytes per pixel, this replaces columns 64 to 95 with content 20 rows further
        // down and leaves columns 0 to 63 as they were.
        std::memcpy(current.scanLine(y) + 4 * 64, shifted.constScanLine(y) + 4 * 64, 4 * 32);
    }
    EXPECT_FALSE(ScrollOffsetEstimator::exactOverlap(current, previous));
}

} // namespace
