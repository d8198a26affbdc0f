#pragma once

#include "Utilities/PointImage.h"

#include <QRectF>

#include <optional>

// A pixel-exact crop of an image by a rectangle in its points (y-up, origin
// at the bottom left), without interpolation.
namespace FixedImageCropRenderer {

// The part of the image inside rect; the image itself for its whole
// rectangle; nothing when rect misses the image or the image has no pixels.
std::optional<PointImage> crop(const PointImage& image, const QRectF& rect);

} // namespace FixedImageCropRenderer
