#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct GrayFrame;

// Which interior pixels changed between two frames of the same size, and
// whether the changes are few and gathered in at most two cells of an 8 × 4
// grid (a caret or a small widget changing, not a scroll).
struct Movement {
    std::vector<uint8_t> changed;
    // Changed pixels per row: a row with fewer than a comparison needs can
    // be passed over.
    std::vector<int> changedInRow;
    bool isLocal = true;

    Movement(const GrayFrame& before, const GrayFrame& after);

    const uint8_t* row(int y, int width) const { return changed.data() + static_cast<ptrdiff_t>(y) * width; }
};
