/*
 * Finds which rows of a frame pair stood still and which rows can tell one shift from another.
 * stationaryEdges measures the unchanged bands, and its result is the input of both fixedEdges,
 * which narrows them for a given shift, and changesStayInPlace, which judges the frame as a whole.
 * All row tests read the interior columns only, and both frames are indexed by the dimensions of
 * the first, so they must have the same size.
 */
#include "ScrollCapture/Stitching/FrameAnalysis.h"

#include "ScrollCapture/Stitching/GrayFrame.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool isStationaryRow(const uint8_t* a, const uint8_t* b, const InteriorColumns& columns)
{
    // One pixel in a hundred may differ by 9 or more, and at least one always may, so a small
    // change such as a thin cursor does not end a band.
    const int allowed = columns.span >= 100 ? columns.span / 100 : 1;
    int differing = 0;
    int64_t sum = 0;
    for (int x = InteriorColumns::first; x < columns.right; ++x) {
        const int d = std::abs(a[x] - b[x]);
        differing += d >= 9 ? 1 : 0;
        sum += d;
    }
    // The sum catches a faint change across the whole row that no single pixel reveals: a
    // difference of 4 everywhere passes the first test but exceeds the mean limit of 3.
    return differing <= allowed && sum <= 3 * int64_t(columns.span);
}

int distinctiveThreshold(const InteriorColumns& columns)
{
    // A sixteenth of the span: 181 interior columns give a threshold of 11 pixels.
    return columns.span > 63 ? columns.span / 16 : 4;
}

// Pixels of row `edgeRow` (an edge of at least 10 in `before`) whose value
// differs by at least 17 from the other row.
int distinctivePixels(const GrayFrame& before, int edgeRow, const uint8_t* other, const InteriorColumns& columns)
{
    const uint8_t* line = before.row(edgeRow);
    const uint8_t* edge = before.edges.data() + static_cast<ptrdiff_t>(edgeRow) * before.width;
    int count = 0;
    for (int x = InteriorColumns::first; x < columns.right; ++x) {
        count += edge[x] >= 10 && std::abs(line[x] - other[x]) >= 17 ? 1 : 0;
    }
    return count;
}

bool isTexturedRow(const GrayFrame& frame, int y, const InteriorColumns& columns)
{
    const uint8_t* edge = frame.edges.data() + static_cast<ptrdiff_t>(y) * frame.width;
    int count = 0;
    for (int x = InteriorColumns::first; x < columns.right; ++x) {
        count += edge[x] >= 10 ? 1 : 0;
    }
    return count >= columns.minimumSamples;
}

} // namespace

FrameBands stationaryEdges(const GrayFrame& before, const GrayFrame& after)
{
    const InteriorColumns columns = InteriorColumns::of(before.width);
    const int height = before.height;
    FrameBands bands;
    while (bands.top < height && isStationaryRow(before.row(bands.top), after.row(bands.top), columns)) {
        ++bands.top;
    }
    // The bound keeps the two bands from overlapping. When all rows are still, top has reached the
    // height and this loop does not run.
    while (bands.bottom < height - bands.top) {
        const int y = height - 1 - bands.bottom;
        if (!isStationaryRow(before.row(y), after.row(y), columns)) {
            break;
        }
        ++bands.bottom;
    }
    return bands;
}

FrameBands fixedEdges(const GrayFrame& before, const GrayFrame& after, int shift, FrameBands stationary)
{
    const InteriorColumns columns = InteriorColumns::of(before.width);
    const int s = std::abs(shift);
    const int height = before.height;
    const int threshold = distinctiveThreshold(columns);
    FrameBands fixed;
    // The loop does not stop at the first hit, because the last telling row sets the band. If only
    // rows 4 and 20 are told apart, top becomes 21. A row counts when it differs from the row the
    // shift would pair it with, which shows that it stayed put instead of moving.
    for (int i = 0; i < stationary.top && i + s < height; ++i) {
        if (distinctivePixels(before, i, before.row(i + s), columns) >= threshold) {
            fixed.top = i + 1;
        }
    }
    for (int k = 0; k < stationary.bottom; ++k) {
        const int g = height - 1 - k;
        // Going up, g - s only gets smaller, so once it leaves the frame no later row can be
        // compared.
        if (g - s < 0) {
            break;
        }
        if (distinctivePixels(before, g, after.row(g - s), columns) >= threshold) {
            fixed.bottom = stationary.bottom;
            break;
        }
    }
    return fixed;
}

std::vector<bool> verticallySmoothRows(const GrayFrame& frame)
{
    const InteriorColumns columns = InteriorColumns::of(frame.width);
    const auto similarTo = [&](int y, int other) {
        const uint8_t* line = frame.row(y);
        const uint8_t* otherLine = frame.row(other);
        const uint8_t* edge = frame.edges.data() + static_cast<ptrdiff_t>(y) * frame.width;
        int textured = 0;
        int similar = 0;
        for (int x = InteriorColumns::first; x < columns.right; ++x) {
            if (edge[x] >= 10) {
                ++textured;
                similar += std::abs(line[x] - otherLine[x]) <= 14 ? 1 : 0;
            }
        }
        // Only pixels on an edge are compared, since flat areas resemble their neighbours anyway.
        // With 50 edge pixels, 41 must be within 14 gray levels. A row with too few edge pixels is
        // not called smooth.
        return textured >= columns.minimumSamples && similar * 100 >= textured * 82;
    };
    std::vector<bool> smooth(static_cast<size_t>(frame.height), false);
    for (int y = 0; y < frame.height; ++y) {
        // The first and last rows have one neighbour each, so the range checks must come before
        // the comparison.
        smooth[y] = (y > 0 && similarTo(y, y - 1)) || (y + 1 < frame.height && similarTo(y, y + 1));
    }
    return smooth;
}

bool changesStayInPlace(const GrayFrame& before, FrameBands stationary)
{
    const int height = before.height;
    // At a height of 600 each band needs 100 rows and both together 240. A fully still pair fails
    // here for ordinary heights, as its bottom band is zero.
    if (stationary.top < height / 6 || stationary.bottom < height / 6
        || 5 * (stationary.top + stationary.bottom) < 2 * height) {
        return false;
    }
    const InteriorColumns columns = InteriorColumns::of(before.width);
    const int needed = height >= 300 ? height / 100 : 3;
    const auto enoughTextured = [&](int from, int to) {
        int count = 0;
        // Counting stops as soon as enough textured rows are found, so count is not the band's
        // total.
        for (int y = from; y < to && count < needed; ++y) {
            count += isTexturedRow(before, y, columns) ? 1 : 0;
        }
        return count >= needed;
    };
    return enoughTextured(0, stationary.top) && enoughTextured(height - stationary.bottom, height);
}
