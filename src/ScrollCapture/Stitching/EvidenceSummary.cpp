/*
 * Collects row comparisons into bands and decides whether together they prove a shift. add fills
 * both the band and the overall totals, and verified then applies its tests from cheap ratios to
 * the spread of the rows, returning nothing at the first failure. Bad rows count in the overall
 * ratios, while the final figures come from the good rows of qualified bands alone.
 */
#include "ScrollCapture/Stitching/EvidenceSummary.h"

#include <algorithm>
#include <bit>
#include <vector>

void EvidenceSummary::add(const RowEvidence& row, int at, int band)
{
    if (row.status == RowStatus::empty) {
        return;
    }
    allSamples += row.samples;
    allMatches += row.matches;
    Band& target = bands[band];
    if (row.status == RowStatus::good) {
        ++allGoodRows;
        ++target.goodRows;
        target.samples += row.samples;
        target.matches += row.matches;
        target.error += row.error;
        target.firstRow = std::min(target.firstRow, at);
        // Plain assignment is enough as long as rows are added in ascending order; firstRow does
        // not depend on the order.
        target.lastRow = at;
        target.horizontal |= row.horizontal;
    } else {
        ++allBadRows;
        ++target.badRows;
    }
}

std::optional<Evidence> EvidenceSummary::verified(
    int shift, int length, int step, int columns, int minimumSpanDivisor) const
{
    std::vector<const Band*> qualified;
    for (const Band& band : bands) {
        // A band needs two good rows for each bad one: 6 good and 3 bad qualify, 6 and 4 do not.
        if (band.goodRows > 0 && band.goodRows >= 2 * band.badRows) {
            qualified.push_back(&band);
        }
    }
    if (qualified.size() < 3 || allGoodRows < 2 * allBadRows || allMatches * 100 < allSamples * 72) {
        return std::nullopt;
    }
    int64_t good = 0;
    int64_t samples = 0;
    int64_t matches = 0;
    int64_t error = 0;
    int firstRow = std::numeric_limits<int>::max();
    int lastRow = std::numeric_limits<int>::min();
    uint8_t cover = 0;
    for (const Band* band : qualified) {
        good += band->goodRows;
        samples += band->samples;
        matches += band->matches;
        error += band->error;
        firstRow = std::min(firstRow, band->firstRow);
        lastRow = std::max(lastRow, band->lastRow);
        cover |= band->horizontal;
    }
    // The floors grow with the window and shrink with the stride: 900 rows at stride 2 need 900 /
    // 120 = 7 good rows, at stride 1 they need 15.
    if (good < std::max<int64_t>(6, length / (step * 60)) || samples < std::max<int64_t>(48, 2 * columns / step)) {
        return std::nullopt;
    }
    const int spread = lastRow - firstRow;
    if (spread < length / minimumSpanDivisor) {
        return std::nullopt;
    }
    const int quarters = std::popcount(cover);
    if (quarters == 0) {
        return std::nullopt;
    }
    // When the good rows set just one bit of the horizontal mask, the match rests on a narrow part
    // of the width, so more bands, more rows and half the window's length are demanded.
    if (quarters == 1
        && (qualified.size() < 5 || good < std::max<int64_t>(12, length / (step * 30)) || spread < length / 2)) {
        return std::nullopt;
    }
    Evidence evidence;
    evidence.shift = shift;
    evidence.joinRow = qualified[qualified.size() / 2]->firstRow;
    // With 1000 samples, 950 matches and a summed error of 5120, this gives 0.95 - 0.02 = 0.93.
    evidence.quality = double(matches) / double(samples) - double(error) / (double(samples) * 256.0);
    evidence.support = double(step) * double(samples);
    evidence.bands = static_cast<int>(qualified.size());
    return evidence;
}
