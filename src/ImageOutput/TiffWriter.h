#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>

// The clipboard's TIFF: a baseline, uncompressed, little-endian TIFF of 8-bit
// RGB, or RGBA with straight alpha when some pixel is not opaque, in strips
// of about 1 MiB, with the resolution in dots per inch. The samples are laid
// out on all cores.
namespace TiffWriter {

// With a positive point size the resolution is pixels x 72 / points;
// otherwise it is the image's own. Throws ImageOutputEncodingError.
QByteArray encode(const QImage& image, QSizeF pointSize);

} // namespace TiffWriter
