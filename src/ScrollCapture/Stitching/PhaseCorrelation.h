#pragma once

#include <cstdint>
#include <optional>

// Translational registration of two gray images of the same size by phase
// correlation: the normalised cross-power spectrum of the two is transformed
// back, and its highest peak, refined to a fraction of a pixel, is the
// translation. A peak that does not stand out of the correlation surface is
// no observation.
namespace PhaseCorrelation {

// Gray bytes of one image, 0 = black.
struct GrayImage {
    const uint8_t* pixels = nullptr;
    int bytesPerRow = 0;
    int width = 0;
    int height = 0;
};

struct Translation {
    // Columns the content moved left and rows it moved up, from previous to
    // current: current (x, y) shows previous (x + tx, y + ty).
    double tx = 0;
    double ty = 0;
};

// None when the images differ in size, are too small, or no peak stands out.
std::optional<Translation> estimate(const GrayImage& previous, const GrayImage& current);

} // namespace PhaseCorrelation
