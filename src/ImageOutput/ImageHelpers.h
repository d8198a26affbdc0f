#pragma once

#include "Utilities/PointImage.h"

#include <QByteArray>
#include <QImage>

#include <optional>
#include <span>

// How an image's full pixel data and its point size become a bitmap or bytes
// and back. Screenshots of a scaled display have more pixels than points;
// these keep every pixel and carry the point size through PNG as DPI.
namespace ImageHelpers {

// Images decoded from bytes may not need more memory than this.
inline constexpr int decodeAllocationLimitMB = 1024;

// The representation with the most pixels (at least 1x1); the earliest wins
// a tie. Never draws.
std::optional<QImage> highestResolutionBitmapRep(std::span<const QImage> representations);
std::optional<QImage> highestResolutionBitmapRep(const PointImage& image);

// The full-size bitmap, or a null image when there is none.
QImage cgImagePreservingBacking(const PointImage& image);

// Lossless PNG of the full-size bitmap; with a positive point size its DPI is
// pixels x 72 / points, so the point size survives a round trip.
std::optional<QByteArray> pngDataPreservingBacking(const PointImage& image);

// A new image of the full-size bitmap sized to the image's points.
std::optional<PointImage> bitmapImageRepPreservingBacking(const PointImage& image);

// TIFF bytes of a bitmap representation, with the same DPI as the PNG.
std::optional<QByteArray> tiffRepresentation(const PointImage& representation);

// An image of one point per pixel: from encoded bytes (decoded with a size
// check and an allocation limit) or from a bitmap.
std::optional<PointImage> imagePreservingPixelDimensions(const QByteArray& data);
std::optional<PointImage> imagePreservingPixelDimensions(const QImage& bitmap);

} // namespace ImageHelpers
