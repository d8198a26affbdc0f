/*
 * Lets bands of the current frame vote on how far the content moved vertically. In each band the
 * anchor row supplies template points taken from the movement mask, and these are compared with
 * the previous frame at growing distances. Every fit adds a vote for its shift, and the votes of
 * all bands are then ranked together.
 */
#include "ScrollCapture/Stitching/RowCandidates.h"

#include "ScrollCapture/Stitching/GrayFrame.h"
#include "ScrollCapture/Stitching/Movement.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

struct TemplatePoint {
    int dy = 0;
    int x = 0;
};

constexpr int templateRows[] = { -2, 0, 2 };
constexpr int acceptedPerBand = 24;

// The row of the band that changed most, or -1 when none changed enough.
int anchorRow(const GrayFrame& before, const GrayFrame& after, const Movement& movement, const InteriorColumns& columns,
    int from, int to)
{
    int best = -1;
    long bestScore = -1;
    for (int y = from; y < to; ++y) {
        if (movement.changedInRow[y] == 0) {
            continue;
        }
        const uint8_t* previous = before.row(y);
        const uint8_t* current = after.row(y);
        const uint8_t* mask = movement.row(y, before.width);
        long score = 0;
        for (int x = InteriorColumns::first; x < columns.right; ++x) {
            // Only changed pixels with horizontal contrast in the current frame score. The cap of
            // 32 means that one pixel cannot reach the 48 needed below; it takes at least two.
            if (mask[x] && std::abs(current[x - 1] - current[x + 1]) >= 10) {
                score += std::min(std::abs(previous[x] - current[x]), 32);
            }
        }
        if (score > bestScore) {
            bestScore = score;
            best = y;
        }
    }
    return bestScore >= 48 ? best : -1;
}

} // namespace

std::vector<RowProposal> rowCandidates(
    const GrayFrame& before, const GrayFrame& after, int limit, const Movement& movement)
{
    const InteriorColumns columns = InteriorColumns::of(before.width);
    const int h = before.height;
    // Thins wide frames to roughly 32 samples per row: a span of 320 gives a stride of 10.
    const int stride = columns.span < 33 ? 1 : columns.span / 32;
    std::map<int, int> votes;
    std::vector<TemplatePoint> points;
    for (int band = 0; band < 12; ++band) {
        // Bands keep two rows clear of the top and bottom, because the template reaches two rows
        // either side of its anchor. With h = 100, band 0 covers rows 2 to 7.
        const int from = band * h < 24 ? 2 : band * h / 12;
        const int to = std::min((band + 1) * h / 12, h - 2);
        if (from >= to) {
            continue;
        }
        const int anchor = anchorRow(before, after, movement, columns, from, to);
        if (anchor < 0) {
            continue;
        }
        points.clear();
        for (int dy : templateRows) {
            const uint8_t* mask = movement.row(anchor + dy, before.width);
            for (int x = InteriorColumns::first; x < columns.right; x += stride) {
                if (mask[x]) {
                    points.push_back({ dy, x });
                }
            }
        }
        const long t = static_cast<long>(points.size());
        if (t < 10) {
            continue;
        }
        int accepted = 0;
        // Nearest distances come first, so once a band has accepted 24 fits, larger shifts get no
        // vote from it. Shift 0 is not tried.
        for (int d = 1; d <= limit && accepted < acceptedPerBand; ++d) {
            for (int candidate : { anchor - d, anchor + d }) {
                if (candidate < 2 || candidate >= h - 2 || accepted >= acceptedPerBand) {
                    continue;
                }
                long compared = 0;
                long matches = 0;
                long error = 0;
                bool rejected = false;
                for (const TemplatePoint& point : points) {
                    const int previousRow = candidate + point.dy;
                    const int currentRow = anchor + point.dy;
                    // A point that is flat in both frames would match almost anywhere, so it
                    // counts neither for nor against.
                    if (std::max(before.edges[size_t(previousRow) * before.width + point.x],
                            after.edges[size_t(currentRow) * after.width + point.x])
                        < 10) {
                        continue;
                    }
                    const int diff = std::abs(before.row(previousRow)[point.x] - after.row(currentRow)[point.x]);
                    ++compared;
                    error += std::min(diff, 64);
                    matches += diff <= 14 ? 1 : 0;
                    // Stops early without losing a fit: both sums only grow, and the final test is
                    // at least as strict because compared never exceeds t. With t = 50, the
                    // seventh mismatch rejects (700 > 600).
                    if ((compared - matches) * 100 > 12 * t || error > 10 * t) {
                        rejected = true;
                        break;
                    }
                }
                if (!rejected && compared >= 10 && matches * 100 >= compared * 88 && error <= 10 * compared) {
                    // Positive when the matching row lies lower in the previous frame. A band
                    // tries each shift once, so it adds at most one vote to it.
                    ++votes[candidate - anchor];
                    ++accepted;
                }
            }
        }
    }
    std::vector<RowProposal> proposals;
    for (const auto& [shift, count] : votes) {
        proposals.push_back({ shift, count });
    }
    // Equal votes go to the smaller movement, then to the negative shift, so the order is fully
    // determined before the list is cut.
    std::stable_sort(proposals.begin(), proposals.end(), [](const RowProposal& a, const RowProposal& b) {
        if (a.votes != b.votes) {
            return a.votes > b.votes;
        }
        if (std::abs(a.shift) != std::abs(b.shift)) {
            return std::abs(a.shift) < std::abs(b.shift);
        }
        return a.shift < b.shift;
    });
    if (proposals.size() > 12) {
        proposals.resize(12);
    }
    return proposals;
}
