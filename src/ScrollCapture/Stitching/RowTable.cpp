/*
 * Measures how well a shift explains two frames by comparing the rows they share once fixed bands
 * at top and bottom are left out. windowOf finds the shared rows and gives up when they are too
 * few; compareWindow walks them at a stride and hands each result to a callback. RowTable::make
 * keeps those results row by row, while evidence feeds them to a summary that accepts or refuses
 * the shift.
 */
#include "ScrollCapture/Stitching/RowTable.h"

#include "ScrollCapture/Stitching/EvidenceSummary.h"
#include "ScrollCapture/Stitching/GrayFrame.h"
#include "ScrollCapture/Stitching/MatchGeometry.h"
#include "ScrollCapture/Stitching/Movement.h"

#include <algorithm>

namespace {

struct Window {
    int start = 0;
    int end = 0;
    int length() const { return end - start; }
};

std::optional<Window> windowOf(int height, int shift, FrameBands fixed)
{
    // Both row r and row r + shift must stay between the fixed bands. With height 100, bands of 10
    // and 5 and shift 20, current rows 10 to 74 meet previous rows 30 to 94; with shift -20 it is
    // the other way round.
    Window window { fixed.top + std::max(-shift, 0), height - fixed.bottom - std::max(shift, 0) };
    if (window.length() < MatchGeometry::forHeight(height).minimumOverlap) {
        return std::nullopt;
    }
    return window;
}

// Calls body(row evidence, row) for every compared row of the window.
template <typename Body>
void compareWindow(const GrayFrame& before, const GrayFrame& after, int shift, Window window, int step,
    const Movement& movement, Body&& body)
{
    const InteriorColumns columns = InteriorColumns::of(before.width);
    const PixelView previous = before.view();
    const PixelView current = after.view();
    for (int r = window.start; r < window.end; r += step) {
        // A row with too few changed pixels is still passed on, as empty evidence. Skipping the
        // call would break the link between an index in RowTable::rows and its frame row.
        if (movement.changedInRow[r] < columns.minimumSamples) {
            body(RowEvidence {}, r);
            continue;
        }
        body(RowEvidence::compare(previous, current, movement.row(r, before.width), shift, r, columns), r);
    }
}

} // namespace

std::optional<RowTable> RowTable::make(
    const GrayFrame& before, const GrayFrame& after, int shift, FrameBands fixed, int step, const Movement& movement)
{
    const auto window = windowOf(before.height, shift, fixed);
    if (!window) {
        return std::nullopt;
    }
    RowTable table;
    table.shift = shift;
    table.start = window->start;
    table.length = window->length();
    table.step = step;
    // Rounded up to the number of rows visited: length 10 at step 3 visits offsets 0, 3, 6 and 9.
    table.rows.reserve(static_cast<size_t>((table.length + step - 1) / step));
    compareWindow(
        before, after, shift, *window, step, movement, [&](const RowEvidence& row, int) { table.rows.push_back(row); });
    return table;
}

std::optional<Evidence> evidence(
    const GrayFrame& before, const GrayFrame& after, int shift, FrameBands fixed, int step, const Movement& movement)
{
    const auto window = windowOf(before.height, shift, fixed);
    if (!window) {
        return std::nullopt;
    }
    const int length = window->length();
    EvidenceSummary summary;
    // Bands count from the window start, not the frame top, so they divide the overlap of this
    // shift: offset 30 of 65 rows falls in band 3.
    compareWindow(before, after, shift, *window, step, movement,
        [&](const RowEvidence& row, int r) { summary.add(row, r, rowBand(r - window->start, length)); });
    return summary.verified(shift, length, step, InteriorColumns::of(before.width).span, 3);
}
