/*
 * Turns a wanted size and frame rate into encoder settings by plain arithmetic, without state.
 * outputSettings takes width and height as they come, so the caller runs evenDimensions first.
 */
#include "Recording/Engine/VideoEncodingSettings.h"

#include <algorithm>
#include <cmath>

namespace VideoEncodingSettings {

namespace {

constexpr double bitsPerPixel = 0.21;
constexpr double pixels1080p = 1920.0 * 1080.0;
constexpr double pixels2160p = 3840.0 * 2160.0;
constexpr double minimumBitRate = 3000000;
constexpr double maximumBitRate = 80000000;
// Far beyond any display; keeps the arithmetic below in range.
constexpr double largestSide = 1 << 20;

int even(double value)
{
    if (!std::isfinite(value) || value <= 0) {
        return 2;
    }
    const int n = int(std::ceil(std::min(value, largestSide)));
    // Integer division drops the odd one: 1080 gives 1081 / 2 * 2 = 1080, 1081 gives 1082.
    return n + 1 < 4 ? 2 : (n + 1) / 2 * 2;
}

} // namespace

std::pair<int, int> evenDimensions(double width, double height)
{
    return { even(width), even(height) };
}

qint64 bitRate(int width, int height, int fps)
{
    if (width < 1 || height < 1 || fps < 1) {
        return qint64(minimumBitRate);
    }
    const double pixels = double(width) * double(height);
    double rate = double(fps) * pixels * bitsPerPixel;
    // The factor applies to the whole rate, and exactly 1080p still gets none: 1920 x 1080 at 30
    // gives 13063680, 3840 x 2160 at 30 gives 52254720 * 0.92, about 48.07 million.
    if (pixels > pixels2160p) {
        rate *= 0.8;
    } else if (pixels > pixels1080p) {
        rate *= 0.92;
    }
    rate = rate <= minimumBitRate ? minimumBitRate : std::min(rate, maximumBitRate);
    return std::llround(rate);
}

int maxKeyFrameInterval(int fps)
{
    return std::max(fps, 1);
}

VideoOutputSettings outputSettings(int width, int height, int fps)
{
    return { width, height, bitRate(width, height, fps), fps, maxKeyFrameInterval(fps) };
}

} // namespace VideoEncodingSettings
