/*
 * Checks the answers of ScrollFrameMatcher::match on pairs of windows cut from one generated page,
 * so the true shift is known as the difference of their tops. Some pairs are first painted with
 * bars or scribbles, to show what may and may not disturb the answer. A result is a shift with a
 * join row, identical, or unknown, and content that fits more than one shift has to end as
 * unknown.
 */
#include "ScrollCapture/Stitching/ScrollFrameMatcher.h"

#include "support/scroll/GeneratedPage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Match = ScrollFrameMatcher::Match;

constexpr int pageWidth = 384;

const QImage& page()
{
    // Built at the first call and then shared by the tests. It stays const, and the tests paint
    // only on frames cut from it.
    static const QImage image = generatedPage(pageWidth, 4000, 7);
    return image;
}

// Content moved up by `shift` rows: current row r is previous row r + shift,
// so every current row below the join row is in the overlap.
void expectShift(const Match& match, int shift, int frameHeight)
{
    // A fatal failure here leaves only this helper, so a caller such as the sticky bar test still
    // goes on to its own join row checks.
    ASSERT_EQ(match.kind, Match::Kind::shift) << "expected shift " << shift;
    EXPECT_EQ(match.shift, shift);
    // Row r of the current frame needs row r + shift in the previous one. In 500 rows, a shift of
    // 90 leaves rows 0 to 409, and a shift of -45 leaves rows 45 to 499.
    const int overlapFrom = std::max(-shift, 0);
    const int overlapTo = frameHeight - std::max(shift, 0);
    EXPECT_GE(match.joinRow, overlapFrom);
    EXPECT_LT(match.joinRow, overlapTo);
}

TEST(ScrollFrameMatcherTest, ForwardAndBackwardScrollsGiveExactShifts)
{
    // The shifts run from 3 to 500 rows forward and include 40 and 260 rows back. The tightest
    // cases, 220 of 300 rows and 40 of 120, still leave 80 rows in common.
    const struct {
        int height;
        int from;
        int to;
    } cases[] = {
        { 300, 200, 203 },
        { 300, 200, 237 },
        { 300, 200, 420 },
        { 600, 900, 1150 },
        { 900, 1400, 1413 },
        { 900, 1400, 1900 },
        { 120, 50, 90 },
        { 300, 600, 560 },
        { 600, 1600, 1340 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " rows from " << c.from << " to " << c.to);
        const QImage previous = frameAt(page(), c.from, c.height);
        const QImage current = frameAt(page(), c.to, c.height);
        const int shift = c.to - c.from;
        expectShift(ScrollFrameMatcher::match(previous, current, std::nullopt, true), shift, c.height);
        const Match oneWay = ScrollFrameMatcher::match(previous, current, std::nullopt, false);
        if (shift > 0) {
            expectShift(oneWay, shift, c.height);
        } else {
            // With the last argument false, a backward move is reported as identical rather than
            // as a negative shift or as unknown.
            EXPECT_EQ(oneWay, Match::identical());
        }
    }
}

TEST(ScrollFrameMatcherTest, IdenticalFramesAndFramesOfDifferentSizes)
{
    const QImage frame = frameAt(page(), 300, 400);
    EXPECT_EQ(ScrollFrameMatcher::match(frame, frame.copy(), std::nullopt, true), Match::identical());
    // One is a crop of the other: still no answer.
    EXPECT_EQ(
        ScrollFrameMatcher::match(frame, frame.copy(0, 10, pageWidth, 390), std::nullopt, true), Match::unknown());
    // Two null images are equal in size, yet the answer is unknown and not identical.
    EXPECT_EQ(ScrollFrameMatcher::match(QImage(), QImage(), std::nullopt, true), Match::unknown());

    // A change lost in the gray reduction (blue off by one) is no change.
    QImage tinted = frame.copy();
    for (int y = 200; y < 220; ++y) {
        auto* line = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        for (int x = 0; x < pageWidth; ++x) {
            // Flipping the lowest bit moves blue by one level without wrapping: 0 becomes 1 and
            // 255 becomes 254.
            line[x] = qRgb(qRed(line[x]), qGreen(line[x]), qBlue(line[x]) ^ 1);
        }
    }
    EXPECT_EQ(ScrollFrameMatcher::match(frame, tinted, std::nullopt, true), Match::identical());
}

TEST(ScrollFrameMatcherTest, StickyHeaderAndFooterStayOutOfTheShift)
{
    const int height = 500;
    for (int shift : { 17, 90, 260, -45 }) {
        SCOPED_TRACE(shift);
        QImage previous = frameAt(page(), 1400, height);
        QImage current = frameAt(page(), 1400 + shift, height);
        // Both frames get the same bars after they are cut, so the bar rows agree at shift 0 while
        // the page between them agrees at the real shift.
        for (QImage* frame : { &previous, &current }) {
            drawBar(*frame, QRect(0, 0, pageWidth, 56), 11);
            drawBar(*frame, QRect(0, height - 40, pageWidth, 40), 12);
        }
        const Match match = ScrollFrameMatcher::match(previous, current, std::nullopt, true);
        expectShift(match, shift, height);
        EXPECT_GE(match.joinRow, 56);
        // The join row must also miss the footer of the previous frame. At shift 260 the limit is
        // 500 - 40 - 260 = 200, since current row 200 is previous row 460, where that footer
        // starts.
        EXPECT_LT(match.joinRow, height - 40 - std::max(shift, 0));
    }
}

TEST(ScrollFrameMatcherTest, RegionChangingInPlaceDoesNotHideTheScroll)
{
    const int height = 480;
    for (int shift : { 60, 150 }) {
        SCOPED_TRACE(shift);
        QImage previous = frameAt(page(), 2000, height);
        QImage current = frameAt(page(), 2000 + shift, height);
        // A banner over most of the width whose content is new in every frame.
        scribble(previous, QRect(20, 150, 300, 120), 1);
        // The other seed makes the region differ between the frames. Columns 0 to 19 and 320 to
        // 383 stay clear of it and still show the scroll.
        scribble(current, QRect(20, 150, 300, 120), 2);
        expectShift(ScrollFrameMatcher::match(previous, current, std::nullopt, true), shift, height);
    }
    // A banner so wide that only the pass around changing content finds it.
    QImage previous = frameAt(page(), 1500, height);
    QImage current = frameAt(page(), 1590, height);
    // This leaves just 10 columns on the left and 24 on the right beside the banner, over rows 140
    // to 309.
    scribble(previous, QRect(10, 140, 350, 170), 1);
    scribble(current, QRect(10, 140, 350, 170), 2);
    expectShift(ScrollFrameMatcher::match(previous, current, std::nullopt, true), 90, height);
}

TEST(ScrollFrameMatcherTest, BigStickyBandsAroundAChangingMiddleAreIdentical)
{
    const int height = 600;
    QImage previous = frameAt(page(), 500, height);
    QImage current = previous.copy();
    // Rows 0 to 219 and 380 to 599 stay equal, 440 of 600 in all.
    scribble(previous, QRect(0, 220, pageWidth, 160), 3);
    scribble(current, QRect(0, 220, pageWidth, 160), 4);
    EXPECT_EQ(ScrollFrameMatcher::match(previous, current, std::nullopt, true), Match::identical());

    // The same change with bands too small to carry the frame: no answer.
    QImage small = frameAt(page(), 500, height);
    QImage changed = small.copy();
    // Here just 60 rows at the top and 60 at the bottom stay equal, 120 of 600.
    scribble(small, QRect(0, 60, pageWidth, 480), 3);
    scribble(changed, QRect(0, 60, pageWidth, 480), 4);
    EXPECT_EQ(ScrollFrameMatcher::match(small, changed, std::nullopt, true), Match::unknown());
}

TEST(ScrollFrameMatcherTest, RowsFittingTwoShiftsAreUnknown)
{
    // Text whose rows repeat every 36 rows: a move of 12 fits 12 - 36 and
    // 12 + 36 just as well.
    const QImage tile = frameAt(page(), 100, 36);
    QImage repeating(pageWidth, 36 * 30, QImage::Format_RGB32);
    for (int y = 0; y < repeating.height(); ++y) {
        std::memcpy(repeating.scanLine(y), tile.constScanLine(y % 36), size_t(tile.bytesPerLine()));
    }
    const QImage previous = frameAt(repeating, 72, 400);
    // The windows start at 72 and 84, and the pattern has period 36, so shifts of -24, 12 and 48
    // all match row for row.
    const QImage current = frameAt(repeating, 84, 400);
    EXPECT_EQ(ScrollFrameMatcher::match(previous, current, std::nullopt, true), Match::unknown());
}

TEST(ScrollFrameMatcherTest, ShortViewportThreshold)
{
    // Rows of one gray each, 4 levels apart: no edges for the row statistics,
    // but exact rows for the short-viewport comparison.
    const auto ramp = [](int rows, int offset) {
        QImage image(pageWidth, rows, QImage::Format_RGB32);
        for (int y = 0; y < rows; ++y) {
            // The brightest row, y = 47 with offset 3, gets 20 + 4 * 50 = 220, so no value passes
            // 255 and each row keeps a gray of its own.
            const int v = 20 + 4 * (y + offset);
            std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)), pageWidth, qRgb(v, v, v));
        }
        return image;
    };
    // Row r of the second ramp equals row r + 3 of the first. That leaves 44 common rows, and the
    // join row 21 lies at their middle.
    EXPECT_EQ(ScrollFrameMatcher::match(ramp(47, 0), ramp(47, 3), std::nullopt, true), Match::shiftBy(3, 21));
    // One more row turns the same ramp into unknown, which fixes the threshold between 47 and 48
    // rows.
    EXPECT_EQ(ScrollFrameMatcher::match(ramp(48, 0), ramp(48, 3), std::nullopt, true), Match::unknown());
}

TEST(ScrollFrameMatcherTest, AHintOnlyBreaksTiesAndIsIgnoredWhenNotFinite)
{
    const QImage previous = frameAt(page(), 700, 400);
    const QImage current = frameAt(page(), 760, 400);
    // The list holds the true shift, a wrong one, two values that are not finite, and 1e300, which
    // is finite but too large for an int. The windows fit at 60, so none of them may change the
    // answer.
    for (double hint : { 60.0, -200.0, std::numeric_limits<double>::infinity(), std::nan(""), 1e300 }) {
        SCOPED_TRACE(hint);
        expectShift(ScrollFrameMatcher::match(previous, current, hint, true), 60, 400);
    }
}

} // namespace
