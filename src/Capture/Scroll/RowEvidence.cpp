/*
 * Judges whether one row of the newer frame shows the same content as the older frame moved by a
 * given vertical shift. The comparison gathers samples, matches and capped error over the interior
 * columns, and classify turns those totals into a status. Only a good row also reports which
 * quarters of its width support the shift.
 */
#include "Capture/Scroll/RowEvidence.h"

#include "Capture/Scroll/GrayFrame.h"

#include <algorithm>
#include <cstdlib>

RowStatus RowEvidence::classify(int64_t samples, int64_t matches, int64_t error, int minimumSamples)
{
    if (samples < minimumSamples) {
        return RowStatus::empty;
    }
    // Whole-number form of a match share under 82 % or a mean error above 13. With 50 samples, 41
    // matches pass (4100 against 4100) and 40 do not.
    if (matches * 100 < samples * 82 || error > 13 * samples) {
        return RowStatus::bad;
    }
    return RowStatus::good;
}

RowEvidence RowEvidence::compare(const PixelView& before, const PixelView& after, const uint8_t* changedRow, int shift,
    int row, const InteriorColumns& columns)
{
    const uint8_t* previous = before.row(row + shift);
    const uint8_t* previousEdge = before.edgeRow(row + shift);
    const uint8_t* current = after.row(row);
    const uint8_t* currentEdge = after.edgeRow(row);
    int quarterSamples[4] = {};
    int quarterMatches[4] = {};
    RowEvidence evidence;
    for (int x = InteriorColumns::first; x < columns.right; ++x) {
        // A flat pixel agrees with its neighbours under many shifts and proves little, so one of
        // the two frames must show an edge of at least 10 here.
        if (!changedRow[x] || std::max(previousEdge[x], currentEdge[x]) < 10) {
            continue;
        }
        const int quarter = std::min((x - InteriorColumns::first) * 4 / columns.span, 3);
        const int d = std::abs(previous[x] - current[x]);
        ++evidence.samples;
        ++quarterSamples[quarter];
        // The cap keeps a few very different pixels from deciding the row: a difference of 200
        // adds 64.
        evidence.error += std::min(d, 64);
        if (d <= 14) {
            ++evidence.matches;
            ++quarterMatches[quarter];
        }
    }
    evidence.status = classify(evidence.samples, evidence.matches, evidence.error, columns.minimumSamples);
    if (evidence.status == RowStatus::good) {
        for (int q = 0; q < 4; ++q) {
            if (quarterSamples[q] >= 2 && quarterMatches[q] * 100 >= quarterSamples[q] * 82) {
                evidence.horizontal |= uint8_t(1u << q);
            }
        }
    }
    return evidence;
}
