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
            pixels_.read(first - 1, prev);
        }
        for (int y = first; y < last; ++y) {
            pixels_.read(y, cur);
            const int filter = chooseFilter(cur, prev, n, bpp_, candidates);
            std::memcpy(to, candidates[filter], n + 1);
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
