/*
 * Allocates image buffers, giving large ones 2 MiB alignment and huge page advice, and makes deep
 * copies into them. Small or unusual requests fall back to QImage's own allocation. The copy
 * functions get their target from allocateLargeImage, then transfer the pixels row by row and the
 * metadata after them.
 */
#include "Graphics/LargeImage.h"

#include "Utilities/HugePages.h"

#include <QColorSpace>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr qsizetype hugePageBytes = qsizetype(2) << 20;
// Below this the ordinary allocation is cheap enough.
constexpr qsizetype largeBytes = qsizetype(8) << 20;

// Runs when the last QImage sharing the buffer lets go of it; free is the match for
// posix_memalign.
void releaseBuffer(void* buffer)
{
    std::free(buffer);
}

} // namespace

QImage allocateLargeImage(QSize size, QImage::Format format)
{
    if (size.isEmpty()) {
        return QImage();
    }
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    if (depth <= 0 || depth % 8 != 0 || format == QImage::Format_Indexed8) {
        return QImage(size, format);
    }
    // Rows padded to 32 bits, as QImage lays them out itself.
    const qsizetype bytesPerLine = ((qsizetype(size.width()) * depth + 31) / 32) * 4;
    // Dividing first keeps the product below from overflowing; the height is above zero because
    // empty sizes have already returned.
    if (bytesPerLine > std::numeric_limits<qsizetype>::max() / size.height()) {
        return QImage();
    }
    const qsizetype bytes = bytesPerLine * size.height();
    if (bytes < largeBytes) {
        return QImage(size, format);
    }
    // Rounds up to whole huge pages: 3840 x 2160 at 32 bits is 33177600 bytes, which becomes 16
    // pages or 33554432 bytes.
    const qsizetype rounded = (bytes + hugePageBytes - 1) / hugePageBytes * hugePageBytes;
    void* buffer = nullptr;
    if (posix_memalign(&buffer, static_cast<size_t>(hugePageBytes), static_cast<size_t>(rounded)) != 0) {
        return QImage();
    }
    adviseHugePages(buffer, static_cast<size_t>(rounded));
    return QImage(
        static_cast<uchar*>(buffer), size.width(), size.height(), bytesPerLine, format, releaseBuffer, buffer);
}

QImage largeCopy(const QImage& image)
{
    return largeCopy(image, image.rect());
}

QImage largeCopy(const QImage& image, const QRect& area)
{
    // An area that is only partly inside gives a null image, not a cropped one.
    if (image.isNull() || area.isEmpty() || !image.rect().contains(area)) {
        return QImage();
    }
    const int depth = image.depth();
    // Pixels smaller than a byte may start in the middle of one, which the byte offsets below
    // cannot express.
    if (depth % 8 != 0) {
        return image.copy(area);
    }
    QImage out = allocateLargeImage(area.size(), image.format());
    if (out.isNull()) {
        return out;
    }
    const size_t offset = size_t(area.x()) * size_t(depth / 8);
    const size_t rowBytes = size_t(area.width()) * size_t(depth / 8);
    // Goes row by row because the two images can differ in bytes per line.
    for (int y = 0; y < area.height(); ++y) {
        std::memcpy(out.scanLine(y), image.constScanLine(area.y() + y) + offset, rowBytes);
    }
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono
        || image.format() == QImage::Format_MonoLSB) {
        out.setColorTable(image.colorTable());
    }
    out.setColorSpace(image.colorSpace());
    out.setDevicePixelRatio(image.devicePixelRatio());
    out.setDotsPerMeterX(image.dotsPerMeterX());
    out.setDotsPerMeterY(image.dotsPerMeterY());
    return out;
}
