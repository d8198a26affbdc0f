#pragma once

#include <vector>

struct GrayFrame;

// A number of rows at the top and at the bottom of a frame.
struct FrameBands {
    int top = 0;
    int bottom = 0;

    bool operator==(const FrameBands&) const = default;
};

// Rows at the top and bottom that did not change between the frames (a
// sticky header and footer). When every row is still, top is the height.
FrameBands stationaryEdges(const GrayFrame& before, const GrayFrame& after);

// The part of the stationary bands a shift must leave out: the top band down
// to its last row that the shift would tell apart, the bottom band whole when
// any of its rows would be told apart, else nothing.
FrameBands fixedEdges(const GrayFrame& before, const GrayFrame& after, int shift, FrameBands stationary);

// Per row: whether it looks like the row above (or, failing that, below), so
// that it cannot tell one shift from its neighbour.
std::vector<bool> verticallySmoothRows(const GrayFrame& frame);

// Whether the frame has large textured sticky bands at top and bottom around
// a middle that changed in place.
bool changesStayInPlace(const GrayFrame& before, FrameBands stationary);
