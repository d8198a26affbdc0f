/*
 * Pairs an image's backing bitmap with its point size, giving nothing when the bitmap comes back
 * null.
 */
#include "ImageOutput/ImageOutputSource.h"

#include "ImageOutput/ImageHelpers.h"

std::optional<ImageOutputSource> ImageOutputSource::fromImage(const PointImage& image)
{
    QImage bitmap = ImageHelpers::cgImagePreservingBacking(image);
    if (bitmap.isNull()) {
        return std::nullopt;
    }
    return ImageOutputSource { std::move(bitmap), image.pointSize };
}
