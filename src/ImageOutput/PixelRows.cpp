/*
 * Turns image rows of several memory layouts into plain R G B or R G B A samples. The constructor
 * settles two facts once: the layout, converting the image if its format is not read directly, and
 * whether any pixel is translucent. Each later read depends on both and changes neither, so rows
 * can be read in any order. The opacity scan is split into ranges that share one atomic flag.
 */
#include "ImageOutput/PixelRows.h"

#include "ImageOutput/ImageOutputEncodingError.h"
#include "Utilities/ParallelRanges.h"

#include <QRgb>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>

namespace {

using Layout = PixelRows::Layout;

// Formats whose rows are read directly; everything else is converted first.
std::optional<Layout> rowLayout(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
        return Layout::xrgb32;
    case QImage::Format_ARGB32:
        return Layout::argb32;
    case QImage::Format_ARGB32_Premultiplied:
        return Layout::argb32Premultiplied;
    case QImage::Format_RGBX8888:
        return Layout::rgbx8888;
    case QImage::Format_RGBA8888:
        return Layout::rgba8888;
    case QImage::Format_RGBA8888_Premultiplied:
        return Layout::rgba8888Premultiplied;
    case QImage::Format_RGB888:
        return Layout::rgb888;
    default:
        return std::nullopt;
    }
}

// The fourth byte of xrgb32 and rgbx8888 is padding, so those layouts count as opaque whatever it
// holds.
bool layoutHasAlpha(Layout layout)
{
    return layout == Layout::argb32 || layout == Layout::argb32Premultiplied || layout == Layout::rgba8888
        || layout == Layout::rgba8888Premultiplied;
}

// Takes only layouts with alpha, since it treats the fourth sample as alpha. ANDing the pixels
// keeps the top byte at 0xFF only if every alpha is 0xFF: one alpha of 0x80 leaves 0x80.
bool rowOpaque(const uchar* row, Layout layout, int width)
{
    if (layout == Layout::argb32 || layout == Layout::argb32Premultiplied) {
        const auto* px = reinterpret_cast<const uint32_t*>(row);
        uint32_t all = 0xFF000000u;
        for (int x = 0; x < width; ++x) {
            all &= px[x];
        }
        return (all >> 24) == 0xFF;
    }
    uint8_t all = 0xFF;
    for (int x = 0; x < width; ++x) {
        all &= row[x * 4 + 3];
    }
    return all == 0xFF;
}

bool everyPixelOpaque(const QImage& image, Layout layout)
{
    if (!layoutHasAlpha(layout)) {
        return true;
    }
    std::atomic<bool> translucent { false };
    // The second argument comes to about 1 MiB of rows: 8192 bytes per line gives 128, and a line
    // longer than 1 MiB still gives 1.
    parallelRanges(
        image.height(), std::max(1, (1 << 20) / std::max(1, int(image.bytesPerLine()))), [&](int first, int last) {
            // Relaxed order is enough because the flag only goes from false to true and guards no
            // other data. A late sight of it costs some extra rows, not a wrong answer.
            for (int y = first; y < last && !translucent.load(std::memory_order_relaxed); ++y) {
                if (!rowOpaque(image.constScanLine(y), layout, image.width())) {
                    translucent.store(true, std::memory_order_relaxed);
                }
            }
        });
    return !translucent.load();
}

// One source row as PNG samples: R G B (A), straight alpha.
void readRow(const uchar* src, Layout layout, int width, bool withAlpha, uint8_t* out)
{
    const int bpp = withAlpha ? 4 : 3;
    switch (layout) {
    case Layout::xrgb32:
    case Layout::argb32:
    case Layout::argb32Premultiplied: {
        const auto* px = reinterpret_cast<const uint32_t*>(src);
        const bool premultiplied = layout == Layout::argb32Premultiplied;
        for (int x = 0; x < width; ++x) {
            QRgb c = px[x];
            // At alpha 255 premultiplied and straight colour are equal, so the division is
            // skipped. Otherwise a red of 64 at alpha 128 becomes about 128.
            if (premultiplied && qAlpha(c) != 255) {
                c = qUnpremultiply(c);
            }
            uint8_t* o = out + size_t(x) * bpp;
            o[0] = uint8_t(c >> 16);
            o[1] = uint8_t(c >> 8);
            o[2] = uint8_t(c);
            if (withAlpha) {
                o[3] = uint8_t(c >> 24);
            }
        }
        break;
    }
    case Layout::rgbx8888:
    case Layout::rgba8888:
    case Layout::rgba8888Premultiplied:
        // Only this layout already has the output's byte order and straight alpha, so the row can
        // be copied whole.
        if (withAlpha && layout == Layout::rgba8888) {
            std::memcpy(out, src, size_t(width) * 4);
            break;
        }
        for (int x = 0; x < width; ++x) {
            const uchar* s = src + size_t(x) * 4;
            uint8_t* o = out + size_t(x) * bpp;
            if (layout == Layout::rgba8888Premultiplied && s[3] != 255) {
                // The bytes are packed into a QRgb so that the same Qt helper serves both byte
                // orders; alpha itself is not changed by it.
                const QRgb c = qUnpremultiply(qRgba(s[0], s[1], s[2], s[3]));
                o[0] = uint8_t(qRed(c));
                o[1] = uint8_t(qGreen(c));
                o[2] = uint8_t(qBlue(c));
            } else {
                o[0] = s[0];
                o[1] = s[1];
                o[2] = s[2];
            }
            if (withAlpha) {
                o[3] = s[3];
            }
        }
        break;
    case Layout::rgb888:
        if (!withAlpha) {
            std::memcpy(out, src, size_t(width) * 3);
            break;
        }
        for (int x = 0; x < width; ++x) {
            out[size_t(x) * 4] = src[size_t(x) * 3];
            out[size_t(x) * 4 + 1] = src[size_t(x) * 3 + 1];
            out[size_t(x) * 4 + 2] = src[size_t(x) * 3 + 2];
            out[size_t(x) * 4 + 3] = 255;
        }
        break;
    }
}

} // namespace

PixelRows::PixelRows(const QImage& source)
    : image_(source)
{
    // Rejecting empty images here lets the later steps count on at least one pixel.
    if (image_.isNull() || image_.width() < 1 || image_.height() < 1) {
        throw ImageOutputEncodingError::missingImage();
    }
    std::optional<Layout> layout = rowLayout(image_.format());
    if (!layout) {
        // Both target formats are ones rowLayout knows. The conversion replaces only this object's
        // handle, so the caller's image keeps its format.
        image_ = image_.convertToFormat(image_.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        layout = rowLayout(image_.format());
        // A failed conversion leaves a null image, whose invalid format also yields no layout.
        if (image_.isNull() || !layout) {
            throw ImageOutputEncodingError::encoderUnavailable();
        }
    }
    layout_ = *layout;
    // Must follow any conversion, as it scans image_ in its final layout. An alpha format whose
    // pixels are all opaque ends up with three samples per pixel.
    hasAlpha_ = !everyPixelOpaque(image_, layout_);
}

void PixelRows::read(int y, uint8_t* out) const
{
    readRow(image_.constScanLine(y), layout_, image_.width(), hasAlpha_, out);
}
