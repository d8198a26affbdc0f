#pragma once

#include <QImage>

#include <cstdint>
#include <optional>
#include <vector>

// The one recipe by which the scroll matcher and the overlap estimator see a
// frame in gray: every pixel is composited over white, reduced to luma with
// the integer weights 77, 150 and 29 (out of 256), and the row is resampled to
// the requested number of columns. Rows are never resampled.
namespace GrayReduction {

enum class Resample {
    // Each gray column is the rounded mean of the source columns it covers
    // (the nearest source column when the image is narrower than the result).
    box,
    // Each gray column is the source column under its centre.
    nearest,
};

// width × image height bytes, row-major, 0 = black; none for a null image or
// a width below 1.
std::optional<std::vector<uint8_t>> gray(const QImage& image, int width, Resample resample);

// Luma of a premultiplied ARGB pixel over white.
inline uint8_t lumaOverWhite(uint32_t premultiplied)
{
    const uint32_t uncovered = 255 - (premultiplied >> 24);
    const uint32_t r = ((premultiplied >> 16) & 0xff) + uncovered;
    const uint32_t g = ((premultiplied >> 8) & 0xff) + uncovered;
    const uint32_t b = (premultiplied & 0xff) + uncovered;
    return static_cast<uint8_t>((77 * r + 150 * g + 29 * b + 128) >> 8);
}

} // namespace GrayReduction
