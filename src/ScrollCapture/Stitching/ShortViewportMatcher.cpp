/*
 * Narrows two gray frames to the span of rows that differ, then tries each shift up and down
 * within that span and accepts one only if no other fits too. Rows are compared as whole byte
 * strings, so a single differing pixel rejects a shift. The frames must have equal width and
 * height, since only the first one's are read.
 */
#include "ScrollCapture/Stitching/ShortViewportMatcher.h"

#include "ScrollCapture/Stitching/GrayFrame.h"

#include <algorithm>
#include <cstring>
#include <optional>

ScrollFrameMatcher::Match matchShortViewport(const GrayFrame& before, const GrayFrame& after, bool allowsReverseScroll)
{
    using Match = ScrollFrameMatcher::Match;
    const int height = before.height;
    const size_t rowBytes = static_cast<size_t>(before.width);
    const auto same = [&](const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, rowBytes) == 0; };
    int first = -1;
    int last = -1;
    for (int y = 0; y < height; ++y) {
        if (!same(before.row(y), after.row(y))) {
            first = first < 0 ? y : first;
            last = y;
        }
    }
    if (first < 0) {
        return Match::identical();
    }
    // The fewest rows that must overlap. At height 20 this is 5, so changed rows 3 to 14, 12 in
    // all, allow shifts of up to 7 either way.
    const int m = height < 8 ? 2 : height < 24 ? height / 4 : 6;
    const int reach = (last + 1 - first) - m;
    if (reach < 1) {
        return Match::unknown();
    }
    std::optional<Match> found;
    for (int j = -reach; j <= reach; ++j) {
        if (j == 0) {
            continue;
        }
        const int u = first + std::max(-j, 0);
        const int e = last - std::max(j, 0);
        bool fits = true;
        bool uniform = true;
        for (int k = u; k <= e && fits; ++k) {
            fits = same(after.row(k), before.row(k + j));
            uniform = uniform && same(after.row(k), after.row(u));
        }
        // Rows that all look alike would match at many shifts, so a uniform overlap proves
        // nothing.
        if (!fits || uniform) {
            continue;
        }
        // A second fitting shift makes the answer ambiguous, and neither is preferred.
        if (found) {
            return Match::unknown();
        }
        found = Match::shiftBy(j, (u + e) / 2);
    }
    if (!found) {
        return Match::unknown();
    }
    return found->shift > 0 || allowsReverseScroll ? *found : Match::identical();
}
