/*
 * Tests how shifts between two gray frames are proposed, and how the fixed bands at their top and
 * bottom are measured. The first test cuts both frames from one page at known places, so the true
 * shift is the difference of the two tops. The second paints only bars on white, so nothing but
 * the bars can count.
 */
#include "ScrollCapture/Stitching/FrameAnalysis.h"
#include "ScrollCapture/Stitching/GrayFrame.h"
#include "ScrollCapture/Stitching/Movement.h"
#include "ScrollCapture/Stitching/RowCandidates.h"

#include "support/scroll/GeneratedPage.h"

#include <gtest/gtest.h>

namespace {

GrayFrame grayAt(const QImage& page, int top, int height)
{
    return *GrayFrame::make(frameAt(page, top, height));
}

TEST(RowCandidatesTest, TheTrueShiftLeadsAndTheLimitHolds)
{
    const QImage page = generatedPage(384, 3000, 9);
    const GrayFrame previous = grayAt(page, 1000, 360);
    // Equal frames fit at shift 0, which is no proposal, so the list must be empty.
    EXPECT_TRUE(rowCandidates(previous, previous, 300, Movement(previous, previous)).empty());

    for (int shift : { 14, -70, 200 }) {
        SCOPED_TRACE(shift);
        const GrayFrame current = grayAt(page, 1000 + shift, 360);
        const Movement movement(previous, current);
        const auto proposals = rowCandidates(previous, current, 324, movement);
        ASSERT_FALSE(proposals.empty());
        EXPECT_EQ(proposals.front().shift, shift);
        EXPECT_GE(proposals.front().votes, 3);
        EXPECT_LE(proposals.size(), 12u);
        // With a limit of 30 only the true shift 14 is within reach. For -70 and 200 the list may
        // be empty or hold other shifts, but none past the limit.
        for (const RowProposal& proposal : rowCandidates(previous, current, 30, movement)) {
            EXPECT_LE(std::abs(proposal.shift), 30);
            EXPECT_NE(proposal.shift, 0);
        }
    }
}

TEST(RowCandidatesTest, FixedBandsTrimTheTopAndKeepOrDropTheBottomWhole)
{
    const QImage page = generatedPage(384, 3000, 9);
    QImage previous = frameAt(page, 600, 400);
    QImage current = frameAt(page, 640, 400);
    for (QImage* frame : { &previous, &current }) {
        frame->fill(qRgb(255, 255, 255));
    }
    // A header whose last textured row is 30, a footer with content at the bottom.
    drawBar(previous, QRect(0, 0, 384, 36), 4);
    drawBar(current, QRect(0, 0, 384, 36), 4);
    drawBar(previous, QRect(0, 350, 384, 50), 5);
    drawBar(current, QRect(0, 350, 384, 50), 5);
    const GrayFrame before = *GrayFrame::make(previous);
    const GrayFrame after = *GrayFrame::make(current);
    const FrameBands stationary { 120, 80 };
    const FrameBands fixed = fixedEdges(before, after, 40, stationary);
    EXPECT_GT(fixed.top, 20);
    EXPECT_LE(fixed.top, 36);
    // The footer bar fills only the last 50 rows, yet the bottom band stays at the 80 given:
    // unlike the top, it is not cut down to its texture.
    EXPECT_EQ(fixed.bottom, 80);
    // Over blank rows nothing is distinctive.
    QImage blank = previous.copy();
    blank.fill(qRgb(255, 255, 255));
    const GrayFrame white = *GrayFrame::make(blank);
    EXPECT_EQ(fixedEdges(white, white, 40, stationary), (FrameBands { 0, 0 }));
}

} // namespace
