#include "ImageOutput/ImageHelpers.h"

#include "ImageOutput/ImageOutputEncodingError.h"
#include "ImageOutput/PngWriter.h"
#include "Utilities/HugePages.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>

namespace ImageHelpers {

std::optional<QImage> highestResolutionBitmapRep(std::span<const QImage> representations)
{
    const QImage* best = nullptr;
    qint64 bestArea = 0;
    for (const QImage& rep : representations) {
        if (rep.isNull() || rep.width() < 1 || rep.height() < 1) {
            continue;
        }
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
    const QImage& source = representation.pixels;
    if (source.isNull()) {
        return std::nullopt;
    }
    // The DPI goes on a second image over the same pixels: setting it on the
    // caller's (shared) image would first copy every pixel. The writer only
    // reads them.
    QImage bitmap(const_cast<uchar*>(source.constBits()), source.width(), source.height(), source.bytesPerLine(),
        source.format());
    bitmap.setColorTable(source.colorTable());
    bitmap.setColorSpace(source.colorSpace());
    const std::optional<double> dpiX = PngWriter::dotsPerInch(bitmap.width(), representation.pointSize.width());
    const std::optional<double> dpiY = PngWriter::dotsPerInch(bitmap.height(), representation.pointSize.height());
    if (dpiX && dpiY) {
        bitmap.setDotsPerMeterX(int(std::lround(*dpiX / 0.0254)));
        bitmap.setDotsPerMeterY(int(std::lround(*dpiY / 0.0254)));
    } else {
        bitmap.setDotsPerMeterX(source.dotsPerMeterX());
        bitmap.setDotsPerMeterY(source.dotsPerMeterY());
    }
    // Uncompressed samples and a little room for the tags, in one buffer.
    QByteArray bytes;
    bytes.reserve(qsizetype(bitmap.width()) * bitmap.height() * 4 + 65536);
    adviseHugePages(bytes.data(), size_t(bytes.capacity()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    if (!writer.write(bitmap)) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<PointImage> imagePreservingPixelDimensions(const QImage& bitmap)
{
    if (bitmap.isNull() || bitmap.width() < 1 || bitmap.height() < 1) {
        return std::nullopt;
    }
    QImage pixels = bitmap;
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
    if (declared.isValid() && (declared.width() < 1 || declared.height() < 1)) {
        return std::nullopt;
    }
    const QImage image = reader.read();
    return imagePreservingPixelDimensions(image);
}

} // namespace ImageHelpers
