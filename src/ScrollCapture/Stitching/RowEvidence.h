#pragma once

#include <cstdint>

struct InteriorColumns;
struct PixelView;

enum class RowStatus {
    // Too few usable pixels to say anything.
    empty,
    good,
    bad,
};

// One current-frame row compared with a previous-frame row.
struct RowEvidence {
    int64_t samples = 0;
    int64_t matches = 0;
    // Sum of the differences, each clipped at 64.
    int64_t error = 0;
    // Bit q: column quarter q agrees on its own (good rows only).
    uint8_t horizontal = 0;
    RowStatus status = RowStatus::empty;

    static RowStatus classify(int64_t samples, int64_t matches, int64_t error, int minimumSamples);

    // Current row `row` against previous row `row + shift`, over the interior
    // columns that changed between the frames and carry an edge in either.
    static RowEvidence compare(const PixelView& before, const PixelView& after, const uint8_t* changedRow, int shift,
        int row, const InteriorColumns& columns);
};
