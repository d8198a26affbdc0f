#include "ImageOutput/ScaledImageReader.h"

#include "ImageOutput/PngScaledReader.h"

#include <QIODevice>
#include <QImageReader>

namespace ScaledImageReader {

namespace {

bool fitsWithin(QSize size, QSize maxPixels)
{
    return size.width() <= maxPixels.width() && size.height() <= maxPixels.height();
}

bool isOneBit(QImage::Format format)
{
    return format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
}

} // namespace

QSize fittedPixels(QSize pixelSize, QSize maxPixels)
{
    if (pixelSize.isEmpty() || maxPixels.isEmpty() || fitsWithin(pixelSize, maxPixels)) {
        return pixelSize;
    }
    return QSizeF(pixelSize)
        .scaled(QSizeF(maxPixels), Qt::KeepAspectRatio)
        .toSize()
        .boundedTo(pixelSize)
        .expandedTo(QSize(1, 1));
}

Result read(QIODevice& device, QSize maxPixels, int allocationLimitMB)
{
    const qint64 start = device.pos();
    if (!maxPixels.isEmpty()) {
        Result png = PngScaledReader::read(device, maxPixels, allocationLimitMB);
        // Not a PNG that reader takes (or a damaged one): QImageReader tries.
        if (!png.image.isNull() || !device.seek(start)) {
            return png;
        }
    }
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(allocationLimitMB);
    Result result { {}, reader.size() };
    const QSize declared = result.pixelSize;
    if (declared.isValid() && !maxPixels.isEmpty() && !fitsWithin(declared, maxPixels)) {
        if (!isOneBit(reader.imageFormat())) {
            reader.setScaledSize(fittedPixels(declared, maxPixels));
        } else if (qint64(declared.width()) * declared.height() * 4 > qint64(allocationLimitMB) * 1024 * 1024) {
            // A 1-bit picture is read whole (Qt's scaled read would lose its
            // palette) and scaled through a full-colour copy, which must stay
            // within the limit.
            return result;
        }
    }
    QImage image = reader.read();
    if (!image.isNull() && !maxPixels.isEmpty() && !fitsWithin(image.size(), maxPixels)) {
        // Qt's smooth scaling of a 1-bit picture loses its palette too.
        if (isOneBit(image.format())) {
            image.convertTo(QImage::Format_ARGB32_Premultiplied);
        }
        image = image.scaled(maxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    result.image = std::move(image);
    return result;
}

} // namespace ScaledImageReader
