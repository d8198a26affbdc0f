/*
 * Looks for the shift between two frames when part of the content changed by itself, so that some
 * rows fit no shift at all. Coarse row tables first pick the shifts with enough well-spread good
 * rows, and these get tables of every row. Each candidate is then judged with its bad rows left
 * out unless one of those rival shifts explains them. The best few are judged again at every row
 * before a winner is settled.
 */
#include "ScrollCapture/Stitching/ChangingContentMatcher.h"

#include "ScrollCapture/Stitching/EvidenceSummary.h"
#include "ScrollCapture/Stitching/GrayFrame.h"
#include "ScrollCapture/Stitching/MatchSession.h"
#include "ScrollCapture/Stitching/RowTable.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

class ChangingContentPass {
public:
    ChangingContentPass(const GrayFrame& before, const GrayFrame& after, const Movement& movement,
        const std::function<FrameBands(int)>& edges)
        : m_before(before)
        , m_after(after)
        , m_movement(movement)
        , m_edges(edges)
        , m_smooth(verticallySmoothRows(before))
    {
    }

    // Tables are built on first use and kept per shift and step. A failed build is kept too, as an
    // empty entry, so it is not tried again.
    const RowTable* table(int shift, int step)
    {
        const Attempt attempt { shift, step };
        auto found = m_tables.find(attempt);
        if (found == m_tables.end()) {
            found
                = m_tables.emplace(attempt, RowTable::make(m_before, m_after, shift, m_edges(shift), step, m_movement))
                      .first;
        }
        return found->second ? &*found->second : nullptr;
    }

    // Whether a good row at `offset` of the table rests on a previous-frame
    // row that can tell shifts apart.
    bool isTellingRow(const RowTable& table, int index) const
    {
        const int previousRow = table.start + index * table.step + table.shift;
        return previousRow >= 0 && previousRow < m_before.height && !m_smooth[previousRow];
    }

    // Keeps shifts that could be a real movement of some part of the frame; a few chance matches,
    // or matches bunched in one place, do not pass.
    bool survivesSpreadTest(const RowTable& table) const
    {
        int count = 0;
        uint8_t bandBits = 0;
        int smallest = -1;
        int last = -1;
        for (size_t i = 0; i < table.rows.size(); ++i) {
            if (table.rows[i].status != RowStatus::good || !isTellingRow(table, int(i))) {
                continue;
            }
            const int offset = int(i) * table.step;
            ++count;
            bandBits |= uint8_t(1u << rowBand(offset, table.length));
            smallest = smallest < 0 ? offset : smallest;
            last = offset;
        }
        // Asks for one telling good row in 60 compared rows, but at least 6. With a length of 2400
        // and a step of 4, 600 rows are compared and 10 must be good. They must also touch three
        // bands and span a third of the length.
        return count >= std::max(6, table.length / (table.step * 60)) && std::popcount(bandBits) >= 3
            && last - smallest >= table.length / 3;
    }

    // Must run before filteredEvidence(): with no fine tables, no bad row would be explained
    // elsewhere and all of them would be set aside.
    void setFineTables(const std::vector<int>& survivors)
    {
        for (int shift : survivors) {
            if (const RowTable* fine = table(shift, 1)) {
                m_fine.push_back(fine);
            }
        }
    }

    std::optional<Evidence> filteredEvidence(int shift, int step)
    {
        const RowTable* own = table(shift, step);
        if (!own) {
            return std::nullopt;
        }
        EvidenceSummary summary;
        int64_t setAside = 0;
        for (size_t i = 0; i < own->rows.size(); ++i) {
            const int offset = int(i) * own->step;
            const int r = own->start + offset;
            const RowEvidence& row = own->rows[i];
            // A bad row speaks against this shift only if another surviving shift places it well,
            // as then it did move, but differently. Otherwise its content is taken as changed and
            // the row is left out.
            if (row.status == RowStatus::bad && !explainedElsewhere(shift, r)) {
                ++setAside;
                continue;
            }
            summary.add(row, r, rowBand(offset, own->length));
        }
        // Setting rows aside must not let a shift win on almost nothing, so the good rows must be
        // at least a tenth of good and set-aside rows together. With 20 good rows, 180 set aside
        // still pass and 181 do not.
        if (10 * summary.allGoodRows < summary.allGoodRows + setAside) {
            return std::nullopt;
        }
        return summary.verified(shift, own->length, step, InteriorColumns::of(m_before.width).span, 8);
    }

private:
    bool explainedElsewhere(int shift, int r) const
    {
        for (const RowTable* other : m_fine) {
            if (other->shift == shift) {
                continue;
            }
            // Tables of different shifts may start at different rows, so the row is converted to
            // the other table's own offset. Rows outside that table prove nothing.
            const int relative = r - other->start;
            if (relative < 0 || relative >= other->length || relative % other->step != 0) {
                continue;
            }
            const int index = relative / other->step;
            if (other->rows[index].status == RowStatus::good && isTellingRow(*other, index)) {
                return true;
            }
        }
        return false;
    }

    const GrayFrame& m_before;
    const GrayFrame& m_after;
    const Movement& m_movement;
    const std::function<FrameBands(int)>& m_edges;
    std::vector<bool> m_smooth;
    std::map<Attempt, std::optional<RowTable>> m_tables;
    // Points into m_tables, which works because a map does not move its entries when others are
    // added.
    std::vector<const RowTable*> m_fine;
};

} // namespace

VerifiedEvidence matchAroundChangingContent(const GrayFrame& before, const GrayFrame& after, const Movement& movement,
    const std::set<int>& candidates, int limit, int coarseStep, std::optional<double> expectedShift,
    const std::function<FrameBands(int)>& edges)
{
    std::vector<int> kept;
    for (int shift : candidates) {
        // No movement is not a candidate here, nor is a shift beyond the limit in either
        // direction.
        if (shift != 0 && std::abs(shift) <= limit) {
            kept.push_back(shift);
        }
    }
    ChangingContentPass pass(before, after, movement, edges);
    std::vector<int> survivors;
    for (int shift : kept) {
        const RowTable* coarse = pass.table(shift, coarseStep);
        if (coarse && pass.survivesSpreadTest(*coarse)) {
            survivors.push_back(shift);
        }
    }
    pass.setFineTables(survivors);

    std::vector<Evidence> coarse;
    // All kept shifts are judged, not just the survivors, which serve only as rivals that can
    // explain bad rows.
    for (int shift : kept) {
        if (auto evidence = pass.filteredEvidence(shift, coarseStep)) {
            coarse.push_back(*evidence);
        }
    }
    Evidence::sort(coarse, expectedShift);
    std::vector<Evidence> refined;
    // Comparing every row is the costly part, so only the three best coarse results are refined.
    for (size_t i = 0; i < std::min<size_t>(3, coarse.size()); ++i) {
        if (auto fine = pass.filteredEvidence(coarse[i].shift, 1)) {
            refined.push_back(*fine);
        }
    }
    Evidence::sort(refined, expectedShift);
    // The callback gives settleBest full-step evidence for any shift it asks about, reusing the
    // tables already built.
    return settleBest(refined, coarse, limit, [&](int shift) { return pass.filteredEvidence(shift, 1); });
}
