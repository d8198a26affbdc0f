#pragma once

#include "ScrollCapture/Stitching/Evidence.h"
#include "ScrollCapture/Stitching/FrameAnalysis.h"
#include "ScrollCapture/Stitching/RowEvidence.h"

#include <optional>
#include <vector>

struct GrayFrame;
struct Movement;

// The rows of the window of one shift, compared at a stride and kept row by
// row: rows[i] is current-frame row start + i × step.
struct RowTable {
    int shift = 0;
    int start = 0;
    int length = 0;
    int step = 1;
    std::vector<RowEvidence> rows;

    // None when the window of the shift is shorter than the minimum overlap.
    static std::optional<RowTable> make(const GrayFrame& before, const GrayFrame& after, int shift, FrameBands fixed,
        int step, const Movement& movement);
};

// The evidence of a shift over its window at the stride, with the row spread
// reaching a third of the window; none when it is not verified.
std::optional<Evidence> evidence(
    const GrayFrame& before, const GrayFrame& after, int shift, FrameBands fixed, int step, const Movement& movement);

// Row band 0…7 of a row at `offset` within a window of `length` rows.
inline int rowBand(int offset, int length)
{
    const int band = static_cast<int>(int64_t(offset) * 8 / length);
    return band < 7 ? band : 7;
}
