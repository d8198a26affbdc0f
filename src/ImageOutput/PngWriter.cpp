#include "ImageOutput/PngWriter.h"

#include "ImageOutput/CompressedPng.h"
#include "ImageOutput/ImageOutputEncodingError.h"
#include "ImageOutput/PixelRows.h"
#include "ImageOutput/StripedDeflate.h"
#include "Utilities/HugePages.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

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

// The index of the filter whose output has the smallest sum of magnitudes;
// the earlier filter wins a tie. Only sums: the chosen output is written
// afterwards, so no candidate row is stored.
int chooseFilter(const uint8_t* cur, const uint8_t* prev, size_t n, int bpp)
{
    uint32_t none = 0;
    uint32_t sub = 0;
    uint32_t up = 0;
    uint32_t avg = 0;
    uint32_t pae = 0;
    const size_t lead = std::min<size_t>(size_t(bpp), n);
    for (size_t i = 0; i < lead; ++i) {
        none += magnitude(cur[i]);
        sub += magnitude(cur[i]);
        up += magnitude(uint8_t(cur[i] - prev[i]));
        avg += magnitude(uint8_t(cur[i] - (prev[i] >> 1)));
        pae += magnitude(uint8_t(cur[i] - prev[i]));
    }
    for (size_t i = lead; i < n; ++i) {
        const uint8_t a = cur[i - bpp];
        const uint8_t b = prev[i];
        const uint8_t c = prev[i - bpp];
        none += magnitude(cur[i]);
        sub += magnitude(uint8_t(cur[i] - a));
        up += magnitude(uint8_t(cur[i] - b));
        avg += magnitude(uint8_t(cur[i] - ((unsigned(a) + b) >> 1)));
        pae += magnitude(uint8_t(cur[i] - paeth(a, b, c)));
    }
    const uint32_t sums[5] = { none, sub, up, avg, pae };
    int best = 0;
    for (int f = 1; f < 5; ++f) {
        if (sums[f] < sums[best]) {
            best = f;
        }
    }
    return best;
}

// One row through one filter, behind its filter byte.
void applyFilter(int filter, const uint8_t* cur, const uint8_t* prev, size_t n, int bpp, uint8_t* to)
{
    to[0] = uint8_t(filter);
    uint8_t* out = to + 1;
    const size_t lead = std::min<size_t>(size_t(bpp), n);
    switch (filter) {
    case 0:
        std::memcpy(out, cur, n);
        break;
    case 1:
        std::memcpy(out, cur, lead);
        for (size_t i = lead; i < n; ++i) {
            out[i] = uint8_t(cur[i] - cur[i - bpp]);
        }
        break;
    case 2:
        for (size_t i = 0; i < n; ++i) {
            out[i] = uint8_t(cur[i] - prev[i]);
        }
        break;
    case 3:
        for (size_t i = 0; i < lead; ++i) {
            out[i] = uint8_t(cur[i] - (prev[i] >> 1));
        }
        for (size_t i = lead; i < n; ++i) {
            out[i] = uint8_t(cur[i] - ((unsigned(cur[i - bpp]) + prev[i]) >> 1));
        }
        break;
    default:
        for (size_t i = 0; i < lead; ++i) {
            out[i] = uint8_t(cur[i] - prev[i]);
        }
        for (size_t i = lead; i < n; ++i) {
            out[i] = uint8_t(cur[i] - paeth(cur[i - bpp], prev[i], prev[i - bpp]));
        }
        break;
    }
}

// Filters rows [first, last) of the image into `to`, each row its filter
// byte and the filtered samples.
class RowFilter {
public:
    explicit RowFilter(const PixelRows& pixels)
        : pixels_(pixels)
        , bpp_(pixels.samplesPerPixel())
        , sampleBytes_(pixels.rowBytes())
    {
    }

    size_t rowBytes() const { return sampleBytes_ + 1; }

    void write(int first, int last, uint8_t* to) const
    {
        const size_t n = sampleBytes_;
        CompressedPng::ByteBuffer rows(n * 2);
        uint8_t* prev = rows.data();
        uint8_t* cur = prev + n;
        if (first == 0) {
            std::memset(prev, 0, n);
        } else {
            pixels_.read(first - 1, prev);
        }
        for (int y = first; y < last; ++y) {
            pixels_.read(y, cur);
            applyFilter(chooseFilter(cur, prev, n, bpp_), cur, prev, n, bpp_, to);
            to += n + 1;
            std::swap(prev, cur);
        }
    }

private:
    const PixelRows& pixels_;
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
    const PixelRows pixels(source);
    const int width = pixels.width();
    const int height = pixels.height();
    const bool withAlpha = pixels.hasAlpha();
    if (pixels.rowBytes() + 1 > std::numeric_limits<uInt>::max()) {
        throw ImageOutputEncodingError::encodingFailed();
    }

    const RowFilter filter(pixels);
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
