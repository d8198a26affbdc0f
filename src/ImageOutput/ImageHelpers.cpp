/*
 * Picks the largest usable bitmap an image holds and turns it into PNG bytes or a point-sized
 * copy, and builds images back from bitmaps or encoded bytes. The PNG and copy helpers go through
 * cgImagePreservingBacking, whose null image means no usable bitmap, and turn that into an empty
 * optional. ImageOutputEncodingError from the writers is caught here and becomes an empty result
 * too, so callers test the optional and the reason for the failure is dropped.
 */
#include "ImageOutput/ImageHelpers.h"

#include "ImageOutput/ImageOutputEncodingError.h"
#include "ImageOutput/PngWriter.h"
#include "ImageOutput/TiffWriter.h"

#include <QBuffer>
#include <QImageReader>
namespace ImageHelpers {

std::optional<QImage> highestResolutionBitmapRep(std::span<const QImage> representations)
{
    const QImage* best = nullptr;
    qint64 bestArea = 0;
    for (const QImage& rep : representations) {
        if (rep.isNull() || rep.width() < 1 || rep.height() < 1) {
            continue;
        }
        // Widened before multiplying, because 50000 x 50000 is 2,500,000,000, past what a 32-bit
        // int holds.
        const qint64 area = qint64(rep.width()) * rep.height();
        if (area > bestArea) {
            bestArea = area;
            best = &rep;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    return *best;
}

std::optional<QImage> highestResolutionBitmapRep(const PointImage& image)
{
    return highestResolutionBitmapRep(std::span<const QImage>(&image.pixels, 1));
}

QImage cgImagePreservingBacking(const PointImage& image)
{
    return highestResolutionBitmapRep(image).value_or(QImage());
}

std::optional<QByteArray> pngDataPreservingBacking(const PointImage& image)
{
    const QImage bitmap = cgImagePreservingBacking(image);
    if (bitmap.isNull()) {
        return std::nullopt;
    }
    try {
        return PngWriter::encode(bitmap, image.pointSize);
    } catch (const ImageOutputEncodingError&) {
        return std::nullopt;
    }
}

std::optional<PointImage> bitmapImageRepPreservingBacking(const PointImage& image)
{
    QImage bitmap = cgImagePreservingBacking(image);
    if (bitmap.isNull()) {
        return std::nullopt;
    }
    return PointImage(std::move(bitmap), image.pointSize);
}

std::optional<QByteArray> tiffRepresentation(const PointImage& representation)
{
    if (representation.pixels.isNull()) {
        return std::nullopt;
    }
    try {
        return TiffWriter::encode(representation.pixels, representation.pointSize);
    } catch (const ImageOutputEncodingError&) {
        return std::nullopt;
    }
}

std::optional<PointImage> imagePreservingPixelDimensions(const QImage& bitmap)
{
    if (bitmap.isNull() || bitmap.width() < 1 || bitmap.height() < 1) {
        return std::nullopt;
    }
    QImage pixels = bitmap;
    // Clears a ratio carried over from the source, on a copy that leaves the caller's bitmap
    // alone. A 200 x 100 pixel bitmap with ratio 2 becomes 200 x 100 points, not 100 x 50.
    pixels.setDevicePixelRatio(1.0);
    const QSizeF size(pixels.width(), pixels.height());
    return PointImage(std::move(pixels), size);
}

std::optional<PointImage> imagePreservingPixelDimensions(const QByteArray& data)
{
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QImageReader reader(&buffer);
    reader.setAllocationLimit(decodeAllocationLimitMB);
    const QSize declared = reader.size();
    // An invalid size only means the format gave none before decoding, so it passes; a failed read
    // yields a null image, which the bitmap overload refuses.
    if (declared.isValid() && (declared.width() < 1 || declared.height() < 1)) {
        return std::nullopt;
    }
    const QImage image = reader.read();
    return imagePreservingPixelDimensions(image);
}

} // namespace ImageHelpers
