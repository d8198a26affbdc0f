#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Decodes a PNG file straight to a smaller size, row by row, averaging the
// pixels that fall into each output pixel: the full picture is never held,
// and a 5K screenshot comes out in a fraction of a full decode's time.
class PngScaledReader {
public:
    // At most maxPixels, keeping the aspect, premultiplied ARGB. Null when the
    // file is not a PNG this reader handles (interlaced ones are left to
    // QImageReader), is damaged, or holds more than allocationLimitMB of pixels.
    static QImage read(const QString& path, QSize maxPixels, int allocationLimitMB);
};
