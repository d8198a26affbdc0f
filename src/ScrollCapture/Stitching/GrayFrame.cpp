/*
 * Builds the gray frame that the comparisons read, along with its edge strengths and the range of
 * columns worth comparing. make checks and reduces an image, then hands the bytes to fromPixels,
 * which can also be called directly and expects exactly width times height of them.
 */
#include "ScrollCapture/Stitching/GrayFrame.h"

#include "ScrollCapture/Stitching/GrayReduction.h"

#include <algorithm>
#include <cstdlib>

InteriorColumns InteriorColumns::of(int width)
{
    InteriorColumns columns;
    // A width of 192 gives a margin of 8, right = 184, span = 181 and a minimum of 3 samples.
    columns.margin = width < 120 ? 5 : width / 24;
    columns.right = width - columns.margin;
    columns.span = columns.right - first;
    columns.minimumSamples = columns.span < 150 ? 3 : columns.span / 50;
    return columns;
}

std::optional<GrayFrame> GrayFrame::make(const QImage& image)
{
    if (image.isNull()) {
        return std::nullopt;
    }
    const int width = std::clamp(image.width(), minimumWidth, maximumWidth);
    auto pixels = GrayReduction::gray(image, width, GrayReduction::Resample::box);
    if (!pixels) {
        return std::nullopt;
    }
    return fromPixels(width, image.height(), std::move(*pixels));
}

GrayFrame GrayFrame::fromPixels(int width, int height, std::vector<uint8_t> pixels)
{
    GrayFrame frame;
    frame.width = width;
    frame.height = height;
    frame.pixels = std::move(pixels);
    frame.edges.assign(frame.pixels.size(), 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = frame.row(y);
        // At the top and bottom rows the missing neighbour is replaced by the row itself, which
        // adds a difference of zero. The outermost columns keep the zero assigned above.
        const uint8_t* up = frame.row(std::max(y - 1, 0));
        const uint8_t* down = frame.row(std::min(y + 1, height - 1));
        uint8_t* edge = frame.edges.data() + static_cast<ptrdiff_t>(y) * width;
        for (int x = 1; x + 1 < width; ++x) {
            const int p = line[x];
            edge[x] = static_cast<uint8_t>(std::max(
                { std::abs(p - line[x - 1]), std::abs(p - line[x + 1]), std::abs(p - up[x]), std::abs(p - down[x]) }));
        }
    }
    return frame;
}
