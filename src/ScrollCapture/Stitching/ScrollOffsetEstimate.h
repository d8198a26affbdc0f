#pragma once

// An offset at which whole bands of rows of two frames are byte for byte
// identical.
struct ScrollOffsetEstimate {
    // Rows the content moved; positive when it moved up (row i of the new
    // frame shows row i + offset of the previous one).
    double offset = 0;
    // The new frame's row from which its rows join the long image (0 when
    // `appendsAtBottom` is set).
    int joinRow = 0;
    // No join row: the newly exposed rows at the bottom are appended.
    bool appendsAtBottom = false;

    bool operator==(const ScrollOffsetEstimate&) const = default;
};
