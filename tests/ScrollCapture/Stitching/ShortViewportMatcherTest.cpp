#include "ScrollCapture/Stitching/GrayFrame.h"
#include "ScrollCapture/Stitching/ShortViewportMatcher.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Match = ScrollFrameMatcher::Match;

// A frame whose row y is filled with rowValues[y] (with a little texture so
// that rows of equal value are still equal rows).
GrayFrame frameOfRows(const std::vector<int>& rowValues)
{
    const int width = 40;
    std::vector<uint8_t> pixels;
    for (int value : rowValues) {
        for (int x = 0; x < width; ++x) {
            pixels.push_back(uint8_t(value + (x % 3)));
        }
    }
    return GrayFrame::fromPixels(width, int(rowValues.size()), std::move(pixels));
}

std::vector<int> distinctRows(int count, int offset)
{
    std::vector<int> rows;
    for (int y = 0; y < count; ++y) {
        rows.push_back(((y + offset) * 53) % 250);
    }
    return rows;
}

TEST(ShortViewportMatcherTest, ChangedRowsMustCoincideAtExactlyOneShift)
{
    const GrayFrame previous = frameOfRows(distinctRows(30, 0));
    EXPECT_EQ(matchShortViewport(previous, previous, true), Match::identical());

    // Scrolled by 3: every row changed, u = 0, e = 26.
    EXPECT_EQ(matchShortViewport(previous, frameOfRows(distinctRows(30, 3)), true), Match::shiftBy(3, 13));
    // Back by 3 (u = 3, e = 29): a reverse scroll, reported only when allowed.
    const GrayFrame back = frameOfRows(distinctRows(30, -3));
    EXPECT_EQ(matchShortViewport(previous, back, true), Match::shiftBy(-3, 16));
    EXPECT_EQ(matchShortViewport(previous, back, false), Match::identical());

    // 20 rows of which rows 5 to 9 changed: m = 5, nothing left to compare.
    std::vector<int> rows = distinctRows(20, 0);
    std::vector<int> changed = rows;
    for (int y = 5; y <= 9; ++y) {
        changed[y] = (changed[y] + 100) % 250;
    }
    EXPECT_EQ(matchShortViewport(frameOfRows(rows), frameOfRows(changed), true), Match::unknown());
}

TEST(ShortViewportMatcherTest, UniformBandsAndTwoFittingShiftsAreUnknown)
{
    // The changed band is one colour throughout in the current frame.
    std::vector<int> rows(30, 200);
    std::vector<int> uniform(30, 200);
    for (int y = 4; y < 26; ++y) {
        rows[y] = 10 + y * 7;
        uniform[y] = 60;
    }
    EXPECT_EQ(matchShortViewport(frameOfRows(rows), frameOfRows(uniform), true), Match::unknown());

    // Rows repeating every 4: a move of 2 fits -2 and 6 as well.
    std::vector<int> periodic;
    std::vector<int> moved;
    for (int y = 0; y < 40; ++y) {
        periodic.push_back(20 + 50 * (y % 4));
        moved.push_back(20 + 50 * ((y + 2) % 4));
    }
    EXPECT_EQ(matchShortViewport(frameOfRows(periodic), frameOfRows(moved), true), Match::unknown());
}

TEST(ShortViewportMatcherTest, TinyFrames)
{
    // Below 8 rows m = 2; a 6-row frame moved by one row.
    const GrayFrame previous = frameOfRows(distinctRows(6, 0));
    EXPECT_EQ(matchShortViewport(previous, frameOfRows(distinctRows(6, 1)), true), Match::shiftBy(1, 2));
    // H = 4: a move of 5 is beyond reach.
    EXPECT_EQ(matchShortViewport(previous, frameOfRows(distinctRows(6, 4)), true), Match::shiftBy(4, 0));
    EXPECT_EQ(matchShortViewport(previous, frameOfRows(distinctRows(6, 5)), true), Match::unknown());
}

} // namespace
