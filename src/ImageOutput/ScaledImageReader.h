#pragma once

#include <QImage>
#include <QSize>

class QIODevice;

// Decodes an image file at most a given size, keeping its aspect: the small
// pictures of files (thumbnails, previews, backgrounds), never holding more
// than the allocation limit. PNG files are decoded row by row and averaged:
// Qt's scaled PNG read turns a 1-bit palette picture into black-and-white
// noise. Other formats go through QImageReader's scaled decode, upright as
// their orientation says. Blocking: off the main thread.
namespace ScaledImageReader {

struct Result {
    // Null when the device holds no image that can be read within the limit.
    QImage image;
    // The pixel size the file declares, upright; invalid when it does not say.
    QSize pixelSize;
};

// From the device's position on. An empty maxPixels reads the whole picture.
Result read(QIODevice& device, QSize maxPixels, int allocationLimitMB);

// The size a picture of pixelSize fills within maxPixels, keeping its aspect;
// never larger than the picture, at least 1 x 1.
QSize fittedPixels(QSize pixelSize, QSize maxPixels);

} // namespace ScaledImageReader
