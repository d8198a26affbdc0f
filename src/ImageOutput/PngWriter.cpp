#include "ImageOutput/PngWriter.h"

#include "ImageOutput/CompressedPng.h"
#include "ImageOutput/ImageOutputEncodingError.h"
#include "ImageOutput/StripedDeflate.h"
#include "Utilities/HugePages.h"
#include "Utilities/ParallelRanges.h"

#include <QRgb>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

enum class RowLayout { xrgb32, argb32, argb32Premultiplied, rgbx8888, rgba8888, rgba8888Premultiplied, rgb888 };

// Formats whose rows are read directly; everything else is converted first.
std::optional<RowLayout> rowLayout(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGB32:
        return RowLayout::xrgb32;
    case QImage::Format_ARGB32:
        return RowLayout::argb32;
    case QImage::Format_ARGB32_Premultiplied:
        return RowLayout::argb32Premultiplied;
    case QImage::Format_RGBX8888:
        return RowLayout::rgbx8888;
    case QImage::Format_RGBA8888:
        return RowLayout::rgba8888;
    case QImage::Format_RGBA8888_Premultiplied:
        return RowLayout::rgba8888Premultiplied;
    case QImage::Format_RGB888:
        return RowLayout::rgb888;
    default:
        return std::nullopt;
    }
}

bool layoutHasAlpha(RowLayout layout)
{
    return layout == RowLayout::argb32 || layout == RowLayout::argb32Premultiplied || layout == RowLayout::rgba8888
        || layout == RowLayout::rgba8888Premultiplied;
}

bool rowOpaque(const uchar* row, RowLayout layout, int width)
{
    if (layout == RowLayout::argb32 || layout == RowLayout::argb32Premultiplied) {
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

bool everyPixelOpaque(const QImage& image, RowLayout layout)
{
    if (!layoutHasAlpha(layout)) {
        return true;
    }
    std::atomic<bool> translucent { false };
    parallelRanges(
        image.height(), std::max(1, (1 << 20) / std::max(1, int(image.bytesPerLine()))), [&](int first, int last) {
            for (int y = first; y < last && !translucent.load(std::memory_order_relaxed); ++y) {
                if (!rowOpaque(image.constScanLine(y), layout, image.width())) {
                    translucent.store(true, std::memory_order_relaxed);
                }
            }
        });
    return !translucent.load();
}

// One source row as PNG samples: R G B (A), straight alpha.
void readRow(const uchar* src, RowLayout layout, int width, bool withAlpha, uint8_t* out)
{
    const int bpp = withAlpha ? 4 : 3;
    switch (layout) {
    case RowLayout::xrgb32:
    case RowLayout::argb32:
    case RowLayout::argb32Premultiplied: {
        const auto* px = reinterpret_cast<const uint32_t*>(src);
        const bool premultiplied = layout == RowLayout::argb32Premultiplied;
        for (int x = 0; x < width; ++x) {
            QRgb c = px[x];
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
    case RowLayout::rgbx8888:
    case RowLayout::rgba8888:
    case RowLayout::rgba8888Premultiplied:
        if (withAlpha && layout == RowLayout::rgba8888) {
            std::memcpy(out, src, size_t(width) * 4);
            break;
        }
        for (int x = 0; x < width; ++x) {
            const uchar* s = src + size_t(x) * 4;
            uint8_t* o = out + size_t(x) * bpp;
            if (layout == RowLayout::rgba8888Premultiplied && s[3] != 255) {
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
    case RowLayout::rgb888:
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

inline uint32_t magnitude(uint8_t filtered)
{
    return filtered < 128 ? filtered : 256u - filtered;
}

inline uint8_t paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    return uint8_t((pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c));
}

// Fills the five candidate rows (each prefixed by its filter byte) and
// returns the index of the one with the smallest sum of magnitudes; the
// earlier filter wins a tie.
int chooseFilter(const uint8_t* cur, const uint8_t* prev, size_t n, int bpp, uint8_t* const candidates[5])
{
    uint32_t sums[5] = { 0, 0, 0, 0, 0 };
    uint8_t* none = candidates[0] + 1;
    uint8_t* sub = candidates[1] + 1;
    uint8_t* up = candidates[2] + 1;
    uint8_t* avg = candidates[3] + 1;
    uint8_t* pae = candidates[4] + 1;
    const size_t lead = std::min<size_t>(size_t(bpp), n);
    for (size_t i = 0; i < lead; ++i) {
        none[i] = cur[i];
        sub[i] = cur[i];
        up[i] = uint8_t(cur[i] - prev[i]);
        avg[i] = uint8_t(cur[i] - (prev[i] >> 1));
        pae[i] = uint8_t(cur[i] - prev[i]);
    }
    for (size_t i = lead; i < n; ++i) {
        const uint8_t a = cur[i - bpp];
        const uint8_t b = prev[i];
        const uint8_t c = prev[i - bpp];
        none[i] = cur[i];
        sub[i] = uint8_t(cur[i] - a);
        up[i] = uint8_t(cur[i] - b);
        avg[i] = uint8_t(cur[i] - ((unsigned(a) + b) >> 1));
        pae[i] = uint8_t(cur[i] - paeth(a, b, c));
    }
    for (size_t i = 0; i < n; ++i) {
        sums[0] += magnitude(none[i]);
        sums[1] += magnitude(sub[i]);
        sums[2] += magnitude(up[i]);
        sums[3] += magnitude(avg[i]);
        sums[4] += magnitude(pae[i]);
    }
    int best = 0;
    for (int f = 1; f < 5; ++f) {
        if (sums[f] < sums[best]) {
            best = f;
        }
    }
    return best;
}

// Filters rows [first, last) of the image into `to`, each row its filter
// byte and the filtered samples.
class RowFilter {
public:
    RowFilter(const QImage& image, RowLayout layout, bool withAlpha)
        : image_(image)
        , layout_(layout)
        , withAlpha_(withAlpha)
        , bpp_(withAlpha ? 4 : 3)
        , sampleBytes_(size_t(image.width()) * size_t(bpp_))
    {
    }

    size_t rowBytes() const { return sampleBytes_ + 1; }

    void write(int first, int last, uint8_t* to) const
    {
        const size_t n = sampleBytes_;
        CompressedPng::ByteBuffer rows(n * 2 + (n + 1) * 5);
        uint8_t* prev = rows.data();
        uint8_t* cur = prev + n;
        uint8_t* candidates[5];
        for (int f = 0; f < 5; ++f) {
            candidates[f] = rows.data() + n * 2 + size_t(f) * (n + 1);
            candidates[f][0] = uint8_t(f);
        }
        if (first == 0) {
            std::memset(prev, 0, n);
        } else {
            readRow(image_.constScanLine(first - 1), layout_, image_.width(), withAlpha_, prev);
        }
        for (int y = first; y < last; ++y) {
            readRow(image_.constScanLine(y), layout_, image_.width(), withAlpha_, cur);
            const int filter = chooseFilter(cur, prev, n, bpp_, candidates);
            std::memcpy(to, candidates[filter], n + 1);
            to += n + 1;
            std::swap(prev, cur);
        }
    }

private:
    const QImage& image_;
    RowLayout layout_;
    bool withAlpha_;
    int bpp_;
    size_t sampleBytes_;
};

} // namespace

namespace PngWriter {

std::optional<double> dotsPerInch(int pixels, double points)
{
    if (!(points > 0) || !std::isfinite(points)) {
        return std::nullopt;
    }
    return pixels * 72.0 / points;
}

std::optional<uint32_t> pixelsPerMetre(double dotsPerInch)
{
    const double perMetre = std::round(dotsPerInch / 0.0254);
    if (!std::isfinite(perMetre) || perMetre < 1 || perMetre > double(CompressedPng::maxPngInteger)) {
        return std::nullopt;
    }
    return uint32_t(perMetre);
}

QByteArray encode(const QImage& source, QSizeF pointSize)
{
    using namespace CompressedPng;
    if (source.isNull() || source.width() < 1 || source.height() < 1) {
        throw ImageOutputEncodingError::missingImage();
    }
    QImage image = source;
    std::optional<RowLayout> layout = rowLayout(image.format());
    if (!layout) {
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        layout = rowLayout(image.format());
        if (image.isNull() || !layout) {
            throw ImageOutputEncodingError::encoderUnavailable();
        }
    }
    const int width = image.width();
    const int height = image.height();
    const bool withAlpha = !everyPixelOpaque(image, *layout);
    const int bpp = withAlpha ? 4 : 3;
    const size_t rowBytes = size_t(width) * size_t(bpp);
    if (rowBytes + 1 > std::numeric_limits<uInt>::max()) {
        throw ImageOutputEncodingError::encodingFailed();
    }

    const RowFilter filter(image, *layout, withAlpha);
    const std::vector<ByteBuffer> stream = StripedDeflate::zlibStream(height, filter.rowBytes(),
        [&filter](int first, int last, uint8_t* to) { filter.write(first, last, to); }, { 6, Z_FILTERED });
    size_t streamBytes = 0;
    for (const ByteBuffer& piece : stream) {
        streamBytes += piece.size();
    }

    QByteArray out;
    out.reserve(qsizetype(streamBytes + stream.size() * 12 + 128));
    adviseHugePages(out.data(), size_t(out.capacity()));
    out.append(reinterpret_cast<const char*>(pngSignature.data()), pngSignature.size());

    uint8_t header[13];
    putBigEndian32(uint32_t(width), header);
    putBigEndian32(uint32_t(height), header + 4);
    header[8] = 8;
    header[9] = withAlpha ? 6 : 2;
    header[10] = 0;
    header[11] = 0;
    header[12] = 0;
    appendPNGChunk("IHDR", header, out);

    const std::optional<double> dpiX = dotsPerInch(width, pointSize.width());
    const std::optional<double> dpiY = dotsPerInch(height, pointSize.height());
    if (dpiX && dpiY) {
        const std::optional<uint32_t> ppmX = pixelsPerMetre(*dpiX);
        const std::optional<uint32_t> ppmY = pixelsPerMetre(*dpiY);
        if (ppmX && ppmY) {
            uint8_t phys[9];
            putBigEndian32(*ppmX, phys);
            putBigEndian32(*ppmY, phys + 4);
            phys[8] = 1; // metre
            appendPNGChunk("pHYs", phys, out);
        }
    }

    // One chunk per strip (a huge one in several).
    constexpr size_t maxChunk = size_t(1) << 30;
    for (const ByteBuffer& piece : stream) {
        for (size_t at = 0; at < piece.size(); at += maxChunk) {
            appendPNGChunk(
                "IDAT", std::span<const uint8_t>(piece).subspan(at, std::min(maxChunk, piece.size() - at)), out);
        }
    }

    appendPNGChunk("IEND", {}, out);
    return out;
}

} // namespace PngWriter
