#pragma once

#include "Utilities/MosaicStyle.h"
#include "Utilities/PointImage.h"

#include <QRectF>
#include <QSizeF>

#include <optional>

// The covered rectangle and its processed pixels.
struct MosaicRegion {
    QRectF rect;
    PointImage pixelatedImage;
};

// Computes the pixelated or blurred copy of a region of the base image.
namespace MosaicTool {

// rect and imageSize are in image points, y growing upward. The rectangle is
// limited to the image; the result is sized rect.size() in points. Each axis
// converts points to pixels with its own scale. Nothing when nothing can be
// covered.
std::optional<MosaicRegion> createMosaicRegion(const QRectF& rect, const QSizeF& imageSize, const PointImage& baseImage,
    double blockSize, MosaicStyle style, double blurRadius);

// 12 when not finite, else limited to 1...48.
double normalizedBlurRadius(double blurRadius);

} // namespace MosaicTool
