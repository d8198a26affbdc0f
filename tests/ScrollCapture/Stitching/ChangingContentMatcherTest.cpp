/*
 * Tests the search for the shift between two frames whose banner shows something else in each. A
 * session collects candidate shifts and fixed edges, plain verification is shown to fail on them,
 * and the pass that sets rows aside then gets the same candidates and must single out the true
 * shift. A second call, with a frame of pure noise, must find none.
 */
#include "ScrollCapture/Stitching/ChangingContentMatcher.h"
#include "ScrollCapture/Stitching/GrayFrame.h"
#include "ScrollCapture/Stitching/MatchGeometry.h"
#include "ScrollCapture/Stitching/MatchSession.h"
#include "ScrollCapture/Stitching/Movement.h"

#include "support/scroll/GeneratedPage.h"

#include <gtest/gtest.h>

namespace {

TEST(ChangingContentMatcherTest, RowsNoShiftExplainsAreSetAside)
{
    // A wide banner with new content in each frame spoils a third of the
    // rows for the true shift: plain verification gives up, the pass that
    // sets unexplained rows aside finds the shift.
    const QImage page = generatedPage(384, 3000, 7);
    const int shift = 90;
    QImage previousImage = frameAt(page, 1500, 480);
    QImage currentImage = frameAt(page, 1500 + shift, 480);
    // The banner fills rows 140 to 309 of both frames. At shift 90, row r of the current frame
    // pairs with row r + 90 of the previous one, so rows 50 to 309 of the 390 shared ones meet a
    // banner on one side or both.
    scribble(previousImage, QRect(10, 140, 350, 170), 1);
    scribble(currentImage, QRect(10, 140, 350, 170), 2);
    const GrayFrame before = *GrayFrame::make(previousImage);
    const GrayFrame after = *GrayFrame::make(currentImage);
    const Movement movement(before, after);
    const MatchGeometry geometry = MatchGeometry::forHeight(before.height);
    MatchSession session(before, after, movement, stationaryEdges(before, after), geometry, std::nullopt);
    for (int s : { shift, -shift, 3, -7, 45 }) {
        session.propose(s, true);
    }
    EXPECT_FALSE(session.verifiedCandidates(std::nullopt, std::nullopt).best);

    const VerifiedEvidence found = matchAroundChangingContent(before, after, movement, session.candidates(),
        geometry.maxShift, geometry.coarseStep, std::nullopt, [&](int s) { return session.edges(s); });
    ASSERT_TRUE(found.best);
    EXPECT_FALSE(found.ambiguous);
    EXPECT_EQ(found.best->shift, shift);
    EXPECT_GE(found.best->joinRow, 0);
    EXPECT_LT(found.best->joinRow, before.height - shift);

    // Nothing but noise: no candidate survives.
    QImage noise = previousImage.copy();
    scribble(noise, noise.rect(), 3);
    const GrayFrame noisy = *GrayFrame::make(noise);
    const Movement everywhere(before, noisy);
    EXPECT_FALSE(matchAroundChangingContent(before, noisy, everywhere, session.candidates(), geometry.maxShift,
        geometry.coarseStep, std::nullopt, [&](int s) {
            // The session's edges belong to the first pair of frames, so they are worked out
            // afresh for the noisy one.
            return fixedEdges(before, noisy, s, { 0, 0 });
        }).best);
}

} // namespace
