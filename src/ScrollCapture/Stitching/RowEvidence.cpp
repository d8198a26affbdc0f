/*
 * Compares one row of the current frame with one row of the previous frame and condenses the
 * result into counts and a verdict. compare walks the interior columns in four quarters, adds up
 * usable pixels, matches and clipped differences, then lets classify judge the totals. Quarter
 * results are consulted only for a row already judged good, so they refine the verdict and never
 * change it.
 */
#include "ScrollCapture/Stitching/RowEvidence.h"

#include "ScrollCapture/Stitching/GrayFrame.h"

#include <algorithm>
#include <cstdlib>

// Too few samples are decided first, so a sparse row is empty and not bad. Above that, 50 samples
// need at least 41 matches and a total error of at most 650.
RowStatus RowEvidence::classify(int64_t samples, int64_t matches, int64_t error, int minimumSamples)
{
    if (samples < minimumSamples) {
        return RowStatus::empty;
    }
    if (matches * 100 < samples * 82 || error > 13 * samples) {
        return RowStatus::bad;
    }
    return RowStatus::good;
}

RowEvidence RowEvidence::compare(const PixelView& before, const PixelView& after, const uint8_t* changedRow, int shift,
    int row, const InteriorColumns& columns)
{
    // The caller must keep both row and row + shift inside the frames; nothing is checked here.
    const uint8_t* previous = before.row(row + shift);
    const uint8_t* previousEdge = before.edgeRow(row + shift);
    const uint8_t* current = after.row(row);
    const uint8_t* currentEdge = after.edgeRow(row);
    RowEvidence evidence;
    int quarterSamples[4] = {};
    int quarterMatches[4] = {};
    // Column quarter q holds the interior columns x with (x - 3) * 4 / span
    // = q; each quarter is counted without branches so that it vectorises.
    int from = InteriorColumns::first;
    for (int q = 0; q < 4; ++q) {
        // The end is rounded up to agree with the quarter formula: with a span of 10 the quarters
        // end at offsets 3, 5, 8 and 10.
        const int to = q == 3 ? columns.right : InteriorColumns::first + ((q + 1) * columns.span + 3) / 4;
        int samples = 0;
        int matches = 0;
        int error = 0;
        for (int x = from; x < to; ++x) {
            // keep is 0 or 1 and multiplies or masks what follows, so a skipped pixel adds nothing
            // to any of the sums.
            const int keep = changedRow[x] & int(std::max(previousEdge[x], currentEdge[x]) >= 10);
            const int d = std::abs(int(previous[x]) - int(current[x]));
            samples += keep;
            error += keep * std::min(d, 64);
            matches += keep & int(d <= 14);
        }
        quarterSamples[q] = samples;
        quarterMatches[q] = matches;
        evidence.samples += samples;
        evidence.matches += matches;
        evidence.error += error;
        from = to;
    }
    evidence.status = classify(evidence.samples, evidence.matches, evidence.error, columns.minimumSamples);
    if (evidence.status == RowStatus::good) {
        for (int q = 0; q < 4; ++q) {
            // A quarter with fewer than two samples never sets its bit, so a clear bit can mean
            // missing evidence as well as disagreement.
            if (quarterSamples[q] >= 2 && quarterMatches[q] * 100 >= quarterSamples[q] * 82) {
                evidence.horizontal |= uint8_t(1u << q);
            }
        }
    }
    return evidence;
}
