/*
 * Builds a whole PNG file in memory from a QImage. encode() drives it: PixelRows supplies rows of
 * 8-bit samples, StripedDeflate asks RowFilter for ranges of filtered rows and compresses them,
 * and the resulting pieces are framed as IDAT chunks between the header chunks and IEND. The
 * pieces are views into the stream's storage, so the stream has to live until they are copied into
 * the output.
 */
#include "ImageOutput/PngWriter.h"

#include "ImageOutput/CompressedPng.h"
#include "ImageOutput/ImageOutputEncodingError.h"
#include "ImageOutput/PixelRows.h"
#include "ImageOutput/PngRowFilters.h"
#include "ImageOutput/StripedDeflate.h"
#include "Utilities/HugePages.h"
#include "Utilities/ParallelRanges.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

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

    // Depends on nothing but the range asked for, with row buffers of its own, so ranges can be
    // written in any order and may overlap.
    void write(int first, int last, uint8_t* to) const
    {
        const size_t n = sampleBytes_;
        CompressedPng::ByteBuffer rows(n * 2);
        uint8_t* prev = rows.data();
        uint8_t* cur = prev + n;
        // PNG filters predict from the unfiltered row above; above row 0 that row counts as zeros.
        if (first == 0) {
            std::memset(prev, 0, n);
        } else {
            pixels_.read(first - 1, prev);
        }
        for (int y = first; y < last; ++y) {
            pixels_.read(y, cur);
            PngRowFilters::apply(PngRowFilters::cheapest(cur, prev, n, bpp_), cur, prev, n, bpp_, to);
            to += n + 1;
            // The filtered bytes went to `to`, so cur still holds raw samples and serves as the
            // next row's prev.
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
    // Written as a negation so that NaN is refused too.
    if (!(points > 0) || !std::isfinite(points)) {
        return std::nullopt;
    }
    // An inch has 72 points: 200 pixels over 100 points give 144.
    return pixels * 72.0 / points;
}

std::optional<uint32_t> pixelsPerMetre(double dotsPerInch)
{
    const double perMetre = std::round(dotsPerInch / 0.0254);
    // Checked before the cast, since converting an out-of-range double to an integer is undefined.
    // 144 DPI is 5669.29 per metre, stored as 5669.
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
    const StripedDeflate::Stream stream = StripedDeflate::zlibStream(height, filter.rowBytes(),
        [&filter](int first, int last, uint8_t* to) { filter.write(first, last, to); }, { 6, Z_FILTERED });
    // One chunk per strip (a huge one in several).
    constexpr size_t maxChunk = size_t(1) << 30;
    std::vector<std::span<const uint8_t>> idats;
    size_t idatBytes = 0;
    for (const std::span<const uint8_t> piece : stream.pieces) {
        // Decoders join the data of consecutive IDAT chunks, so a piece can be cut at any byte.
        for (size_t at = 0; at < piece.size(); at += maxChunk) {
            idats.push_back(piece.subspan(at, std::min(maxChunk, piece.size() - at)));
            idatBytes += idats.back().size() + chunkOverhead;
        }
    }

    // The 128 spare bytes cover the signature, IHDR, pHYs and IEND, 66 bytes together.
    QByteArray out = byteArrayOnHugePages(qsizetype(idatBytes + 128));
    out.append(reinterpret_cast<const char*>(pngSignature.data()), pngSignature.size());

    uint8_t header[13];
    putBigEndian32(uint32_t(width), header);
    putBigEndian32(uint32_t(height), header + 4);
    header[8] = 8;
    // Colour type 6 is RGBA, 2 is RGB; the three zeros after it mean deflate, the standard row
    // filters and no interlacing.
    header[9] = withAlpha ? 6 : 2;
    header[10] = 0;
    header[11] = 0;
    header[12] = 0;
    appendPNGChunk("IHDR", header, out);

    const std::optional<double> dpiX = dotsPerInch(width, pointSize.width());
    const std::optional<double> dpiY = dotsPerInch(height, pointSize.height());
    // pHYs holds both axes, so it is left out unless both are usable; the image is written either
    // way.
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

    // The chunks' places are known, so they are copied and summed side by side.
    std::vector<size_t> places;
    size_t place = size_t(out.size());
    for (const std::span<const uint8_t> idat : idats) {
        places.push_back(place);
        place += idat.size() + chunkOverhead;
    }
    // Resized before the pointer is taken, as growing may move the bytes. Each chunk then has its
    // own range, so the workers never touch the same bytes.
    out.resize(qsizetype(place));
    auto* bytes = reinterpret_cast<uint8_t*>(out.data());
    parallelRanges(int(idats.size()), 1, [&](int first, int last) {
        for (int k = first; k < last; ++k) {
            writePNGChunk("IDAT", idats[size_t(k)], bytes + places[size_t(k)]);
        }
    });

    appendPNGChunk("IEND", {}, out);
    return out;
}

} // namespace PngWriter
