#pragma once

#include "ImageOutput/ScaledImageReader.h"

#include <QSize>

class QIODevice;

// Decodes a PNG file straight to a smaller size, row by row, averaging the
// pixels that fall into each output pixel: the full picture is never held,
// and a 5K screenshot comes out in a fraction of a full decode's time. Every
// kind of PNG (palette, grey, 16-bit, transparency) comes out as colour.
class PngScaledReader {
public:
    // At most maxPixels, keeping the aspect, premultiplied ARGB, read from the
    // device's position on. The image is null when the bytes are not a PNG
    // this reader handles (interlaced ones are left to QImageReader), are
    // damaged, or hold more than allocationLimitMB of pixels.
    static ScaledImageReader::Result read(QIODevice& device, QSize maxPixels, int allocationLimitMB);
};
