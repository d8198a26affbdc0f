/*
 * Builds a complete TIFF file in memory from a QImage. encode first works out where each block
 * will lie and checks that the whole fits in 32-bit offsets; only then does it allocate the output
 * and fill it in. Header, directory and value tables come first, then the rows are copied in
 * parallel. The resolution helpers choose the dots per inch and turn them into the fractions the
 * file stores.
 */
#include "ImageOutput/TiffWriter.h"

#include "ImageOutput/ImageOutputEncodingError.h"
#include "ImageOutput/PixelRows.h"
#include "ImageOutput/PngWriter.h"
#include "Utilities/HugePages.h"
#include "Utilities/ParallelRanges.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace {

enum FieldType : uint16_t { shortType = 3, longType = 4, rationalType = 5 };

// One directory entry before it is written; in the file it takes 12 bytes: tag 2, type 2, count 4,
// value 4.
struct Entry {
    uint16_t tag;
    FieldType type;
    uint32_t count;
    // The value itself when it fits in four bytes, else where it is.
    uint32_t value;
};

// Byte by byte, low byte first, so the result depends neither on the machine's byte order nor on
// the alignment of the target: 0x0102 becomes 02 01.
void put16(uint8_t* to, uint16_t value)
{
    to[0] = uint8_t(value);
    to[1] = uint8_t(value >> 8);
}

void put32(uint8_t* to, uint32_t value)
{
    put16(to, uint16_t(value));
    put16(to + 2, uint16_t(value >> 16));
}

// Dots per inch as a TIFF rational with four decimals.
std::pair<uint32_t, uint32_t> rational(double dotsPerInch)
{
    constexpr uint32_t denominator = 10000;
    const double numerator = std::round(dotsPerInch * denominator);
    // NaN, infinite, zero, negative and too large values cannot be stored, so 72 takes their
    // place; 72.009 passes and becomes 720090 / 10000.
    if (!std::isfinite(numerator) || numerator < 1 || numerator > double(std::numeric_limits<uint32_t>::max())) {
        return { 72, 1 };
    }
    return { uint32_t(numerator), denominator };
}

// From the point size when it is positive both ways, else the image's own.
std::pair<double, double> dotsPerInch(const QImage& image, QSizeF pointSize)
{
    const std::optional<double> x = PngWriter::dotsPerInch(image.width(), pointSize.width());
    const std::optional<double> y = PngWriter::dotsPerInch(image.height(), pointSize.height());
    if (x && y) {
        return { *x, *y };
    }
    // An inch is 0.0254 m: 2835 dots per metre give about 72.009 per inch.
    return { image.dotsPerMeterX() * 0.0254, image.dotsPerMeterY() * 0.0254 };
}

} // namespace

namespace TiffWriter {

QByteArray encode(const QImage& image, QSizeF pointSize)
{
    const PixelRows pixels(image);
    const int spp = pixels.samplesPerPixel();
    const size_t rowBytes = pixels.rowBytes();
    // With 3000 bytes a row this is 349 rows; a row longer than 1 MiB would give 0, hence the
    // floor of 1.
    const int rowsPerStrip = int(std::max<size_t>(1, (size_t(1) << 20) / rowBytes));
    const int stripCount = (pixels.height() + rowsPerStrip - 1) / rowsPerStrip;
    const uint64_t sampleBytes = uint64_t(rowBytes) * uint64_t(pixels.height());

    // TIFF wants the entries in ascending tag order. Offsets and sizes not known yet are 0 here
    // and filled in below.
    std::vector<Entry> entries {
        { 256, longType, 1, uint32_t(pixels.width()) }, { 257, longType, 1, uint32_t(pixels.height()) },
        { 258, shortType, uint32_t(spp), 0 }, // 8 bits each, stored below
        { 259, shortType, 1, 1 }, // no compression
        { 262, shortType, 1, 2 }, // RGB
        { 273, longType, uint32_t(stripCount), 0 }, // strip offsets
        { 277, shortType, 1, uint32_t(spp) }, { 278, longType, 1, uint32_t(rowsPerStrip) },
        { 279, longType, uint32_t(stripCount), 0 }, // strip byte counts
        { 282, rationalType, 1, 0 }, { 283, rationalType, 1, 0 }, { 284, shortType, 1, 1 }, // samples interleaved
        { 296, shortType, 1, 2 }, // inch
    };
    // 338 is the highest tag, so appending it keeps the order.
    if (spp == 4) {
        entries.push_back({ 338, shortType, 1, 2 }); // unassociated alpha
    }
    // Header, directory, then the values that do not fit in an entry, then
    // the samples.
    const uint32_t directoryAt = 8;
    // The directory is a 2-byte entry count, 12 bytes per entry and a 4-byte offset of the next
    // directory: 13 entries put the values at 170 and, with a single strip, the samples at 200.
    uint32_t valuesAt = directoryAt + 2 + uint32_t(entries.size()) * 12 + 4;
    const uint32_t bitsAt = valuesAt;
    valuesAt += uint32_t(spp) * 2;
    const uint32_t offsetsAt = valuesAt;
    const uint32_t countsAt = offsetsAt + uint32_t(stripCount) * 4;
    const uint32_t resolutionAt = countsAt + uint32_t(stripCount) * 4;
    const uint32_t samplesAt = resolutionAt + 16;
    // Offsets and byte counts are 32 bits wide in the file; past this check the narrowing casts
    // below lose nothing.
    if (sampleBytes + samplesAt > std::numeric_limits<uint32_t>::max()
        || sampleBytes + samplesAt > uint64_t(std::numeric_limits<qsizetype>::max())) {
        throw ImageOutputEncodingError::encodingFailed();
    }
    for (Entry& entry : entries) {
        switch (entry.tag) {
        case 258:
            entry.value = bitsAt;
            break;
        case 273:
            // A single offset fits in the entry, and readers then take the field as the value
            // itself, not as the place of a table.
            entry.value = stripCount == 1 ? samplesAt : offsetsAt;
            break;
        case 279:
            entry.value = stripCount == 1 ? uint32_t(sampleBytes) : countsAt;
            break;
        case 282:
            entry.value = resolutionAt;
            break;
        case 283:
            entry.value = resolutionAt + 8;
            break;
        default:
            break;
        }
    }

    QByteArray out = byteArrayOnHugePages(qsizetype(samplesAt + sampleBytes));
    out.resize(qsizetype(samplesAt + sampleBytes));
    auto* bytes = reinterpret_cast<uint8_t*>(out.data());
    std::memcpy(bytes, "II*\0", 4);
    put32(bytes + 4, directoryAt);
    uint8_t* at = bytes + directoryAt;
    put16(at, uint16_t(entries.size()));
    at += 2;
    for (const Entry& entry : entries) {
        put16(at, entry.tag);
        put16(at + 2, entry.type);
        put32(at + 4, entry.count);
        put32(at + 8, 0);
        // A lone short takes the first two of the four value bytes; the other two stay zero.
        if (entry.type == shortType && entry.count == 1) {
            put16(at + 8, uint16_t(entry.value));
        } else {
            put32(at + 8, entry.value);
        }
        at += 12;
    }
    put32(at, 0); // no further directory
    for (int s = 0; s < spp; ++s) {
        put16(bytes + bitsAt + s * 2, 8);
    }
    for (int s = 0; s < stripCount; ++s) {
        const int rows = std::min(rowsPerStrip, pixels.height() - s * rowsPerStrip);
        put32(bytes + offsetsAt + s * 4, samplesAt + uint32_t(uint64_t(s) * rowsPerStrip * rowBytes));
        put32(bytes + countsAt + s * 4, uint32_t(uint64_t(rows) * rowBytes));
    }
    const auto [dpiX, dpiY] = dotsPerInch(image, pointSize);
    const auto [xNumerator, xDenominator] = rational(dpiX);
    const auto [yNumerator, yDenominator] = rational(dpiY);
    put32(bytes + resolutionAt, xNumerator);
    put32(bytes + resolutionAt + 4, xDenominator);
    put32(bytes + resolutionAt + 8, yNumerator);
    put32(bytes + resolutionAt + 12, yDenominator);

    uint8_t* samples = bytes + samplesAt;
    // No two rows share output bytes, so the ranges can be filled side by side without a lock.
    parallelRanges(pixels.height(), rowsPerStrip, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            pixels.read(y, samples + size_t(y) * rowBytes);
        }
    });
    return out;
}

} // namespace TiffWriter
