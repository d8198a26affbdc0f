#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>

#include <cstdint>
#include <optional>

// The lossless PNG writer: 8 bits per channel, RGB when every pixel is opaque
// and RGBA (straight alpha) otherwise. Each row gets whichever of the five
// row filters gives the smallest sum of absolute differences, and a pHYs
// chunk records the point size when there is one.
namespace PngWriter {

// Throws ImageOutputEncodingError.
QByteArray encode(const QImage& image, QSizeF pointSize);

// DPI along one axis for a bitmap of `pixels` covering `points` (72 DPI per
// point per pixel); nothing when the point length is not above 0.
std::optional<double> dotsPerInch(int pixels, double points);
// The same as pixels per metre, rounded, as pHYs stores it; nothing when it
// would not fit.
std::optional<uint32_t> pixelsPerMetre(double dotsPerInch);

} // namespace PngWriter
