/*
 * Compares two gray frames pixel by pixel and records the differences as a mask and as counts per
 * row. The same pass decides whether the change is local, and the mask goes on filling after that
 * is settled.
 */
#include "ScrollCapture/Stitching/Movement.h"

#include "ScrollCapture/Stitching/GrayFrame.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

Movement::Movement(const GrayFrame& before, const GrayFrame& after)
    : changed(before.pixels.size(), 0)
    , changedInRow(static_cast<size_t>(before.height), 0)
{
    const InteriorColumns columns = InteriorColumns::of(before.width);
    const int height = before.height;
    // One 25th of the interior: 400 rows of 300 columns allow 4800 changed pixels.
    const int64_t budget = int64_t(height) * columns.span / 25;
    int64_t count = 0;
    uint32_t cells = 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* a = before.row(y);
        const uint8_t* b = after.row(y);
        uint8_t* mask = changed.data() + static_cast<ptrdiff_t>(y) * before.width;
        const int band = std::min(y * 8 / height, 7) * 4;
        for (int x = InteriorColumns::first; x < columns.right; ++x) {
            if (std::abs(a[x] - b[x]) < 15) {
                continue;
            }
            mask[x] = 1;
            ++changedInRow[y];
            if (!isLocal) {
                continue;
            }
            ++count;
            // One bit per grid cell: at height 400, row 130 gives 130 * 8 / 400 = 2, so its cells
            // are bits 8 to 11.
            cells |= 1u << (band + std::min((x - InteriorColumns::first) * 4 / columns.span, 3));
            if (std::popcount(cells) > 2 || count > budget) {
                isLocal = false;
            }
        }
    }
}
