/*
 * Allocates pixel memory that the returned image owns and releases through av_free once its last
 * copy is gone.
 */
#include "Platform/FFmpeg/FFmpegScaleTarget.h"

extern "C" {
#include <libavutil/macros.h>
#include <libavutil/mem.h>
}

namespace {

constexpr size_t kScalePadding = 256;

} // namespace

QImage FFmpegScaleTarget::make(int width, int height, QImage::Format format)
{
    if (width <= 0 || height <= 0) {
        return {};
    }
    // Width 100 needs 400 bytes a row and gets 448.
    const int stride = FFALIGN(width * 4, 64);
    auto* pixels = static_cast<uchar*>(av_malloc(size_t(stride) * size_t(height) + kScalePadding));
    if (!pixels) {
        return {};
    }
    return QImage(pixels, width, height, stride, format, av_free, pixels);
}
