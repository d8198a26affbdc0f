#pragma once

#include "ScrollCapture/Stitching/Evidence.h"
#include "ScrollCapture/Stitching/RowEvidence.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>

// The compared rows of a window folded into eight row bands, and the verdict
// drawn from them.
struct EvidenceSummary {
    struct Band {
        int64_t goodRows = 0;
        int64_t badRows = 0;
        int64_t samples = 0;
        int64_t matches = 0;
        int64_t error = 0;
        uint8_t horizontal = 0;
        int firstRow = std::numeric_limits<int>::max();
        int lastRow = 0;
    };

    std::array<Band, 8> bands {};
    int64_t allSamples = 0;
    int64_t allMatches = 0;
    int64_t allGoodRows = 0;
    int64_t allBadRows = 0;

    // Folds in the row compared at current-frame row `at`, in row band `band`.
    void add(const RowEvidence& row, int at, int band);

    // The evidence of `shift` over a window of `length` rows compared every
    // `step` rows across `columns` interior columns; none when the rows do not
    // make the case. The row spread must reach length / minimumSpanDivisor.
    std::optional<Evidence> verified(int shift, int length, int step, int columns, int minimumSpanDivisor) const;
};
