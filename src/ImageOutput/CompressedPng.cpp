/*
 * Turns an image into a PNG with a palette of at most 256 colours. rgbaPixelBuffer produces RGBA
 * bytes, colorHistogram gathers them into cells of 32 levels per channel, paletteColors splits the
 * occupied cells into boxes and averages each, and paletteLookup assigns every cell an index, so
 * that each pixel then costs one table read. The resulting scanlines are compressed with zlib and
 * framed as PNG chunks. Histogram and pixel lookup must use the same cellKey, or pixels would get
 * the wrong entries. quantizeRGBA is a separate step that coarsens pixels in place.
 */
#include "ImageOutput/CompressedPng.h"

#include "ImageOutput/ImageOutputEncodingError.h"

#include <QRgb>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace CompressedPng {

namespace {

// Keeps the top five bits of each channel and ignores alpha, giving keys from 0 to 32767. For 200,
// 100, 50 the bins are 25, 12 and 6, and the key is 25 * 1024 + 12 * 32 + 6 = 25990.
inline uint32_t cellKey(const uint8_t* rgba)
{
    return (uint32_t(rgba[0] >> 3) << 10) | (uint32_t(rgba[1] >> 3) << 5) | uint32_t(rgba[2] >> 3);
}

inline int squaredDistance(int r1, int g1, int b1, const PaletteColor& c)
{
    const int dr = r1 - c.red;
    const int dg = g1 - c.green;
    const int db = b1 - c.blue;
    // At most 3 * 255 * 255 = 195075, well within an int.
    return dr * dr + dg * dg + db * db;
}

// A linear search; on a tie the earlier entry wins because only a smaller distance replaces it. An
// empty palette yields 0, which is then not a valid index.
size_t nearestIndex(int red, int green, int blue, const std::vector<PaletteColor>& palette)
{
    size_t best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (size_t i = 0; i < palette.size(); ++i) {
        const int d = squaredDistance(red, green, blue, palette[i]);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// count must not be zero. The division rounds down, and a mean of bytes always fits a byte again.
PaletteColor meanColor(uint64_t redSum, uint64_t greenSum, uint64_t blueSum, uint64_t count)
{
    return PaletteColor { uint8_t(redSum / count), uint8_t(greenSum / count), uint8_t(blueSum / count) };
}

int largestRange(const ColorBox& box)
{
    return std::max({ box.redRange, box.greenRange, box.blueRange });
}

// Channels are numbered 0 red, 1 green, 2 blue, as in split.
int binOf(const HistogramColor& color, int channel)
{
    return channel == 0 ? color.redBin : (channel == 1 ? color.greenBin : color.blueBin);
}

} // namespace

// Both steps are checked, since a * b can overflow before c comes in. Callers test sizes with this
// before they allocate.
std::optional<uint64_t> checkedProduct(uint64_t a, uint64_t b, uint64_t c)
{
    uint64_t ab = 0;
    uint64_t abc = 0;
    if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, &abc)) {
        return std::nullopt;
    }
    return abc;
}

// Rows come out without padding, four bytes per pixel in the order red, green, blue, alpha, with
// colours premultiplied by alpha.
RGBAPixelBuffer rgbaPixelBuffer(const QImage& image)
{
    if (image.isNull() || image.width() < 1 || image.height() < 1) {
        throw ImageOutputEncodingError::missingImage();
    }
    const std::optional<uint64_t> byteCount = checkedProduct(uint64_t(image.width()), uint64_t(image.height()), 4);
    // Half of size_t's range also keeps byte offsets within the signed pointer difference type.
    if (!byteCount || *byteCount > std::numeric_limits<size_t>::max() / 2) {
        throw ImageOutputEncodingError::encoderUnavailable();
    }
    // The common capture formats are swizzled row by row; anything else goes
    // through Qt's converter first.
    QImage source = image;
    // Remembers the format before any conversion. After converting, both flags below are false,
    // and the loop copies the rows as they are, which suits the converter's target format.
    const QImage::Format format = source.format();
    const bool argb32 = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || format == QImage::Format_ARGB32_Premultiplied;
    const bool rgba8888 = format == QImage::Format_RGBX8888 || format == QImage::Format_RGBA8888_Premultiplied;
    if (!argb32 && !rgba8888) {
        source = source.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        if (source.isNull()) {
            throw ImageOutputEncodingError::encoderUnavailable();
        }
    }
    RGBAPixelBuffer buffer;
    buffer.width = image.width();
    buffer.height = image.height();
    try {
        buffer.pixels.resize(size_t(*byteCount));
    } catch (const std::bad_alloc&) {
        throw ImageOutputEncodingError::encoderUnavailable();
    }
    const size_t width = size_t(buffer.width);
    // Only this format stores colours not yet multiplied by alpha; the converter already delivers
    // the others premultiplied.
    const bool premultiply = format == QImage::Format_ARGB32;
    // Collects the AND of all alpha bytes, which stays 0xFF only if every pixel is fully opaque; a
    // single 0xFE clears a bit for good.
    uint8_t alphaAnd = 0xFF;
    for (int y = 0; y < buffer.height; ++y) {
        uint8_t* row = buffer.pixels.data() + size_t(y) * width * 4;
        if (argb32) {
            const auto* px = reinterpret_cast<const QRgb*>(source.constScanLine(y));
            for (size_t x = 0; x < width; ++x) {
                // The top byte of RGB32 carries no alpha, so it is forced to opaque.
                QRgb c = format == QImage::Format_RGB32 ? (px[x] | 0xFF000000u) : px[x];
                if (premultiply) {
                    c = qPremultiply(c);
                }
                // Shifting the 32-bit value gives the same byte order on any machine, which
                // copying its memory would not.
                row[x * 4] = uint8_t(c >> 16);
                row[x * 4 + 1] = uint8_t(c >> 8);
                row[x * 4 + 2] = uint8_t(c);
                row[x * 4 + 3] = uint8_t(c >> 24);
                alphaAnd &= uint8_t(c >> 24);
            }
        } else {
            // Copies only the pixel bytes, because a QImage row may end in padding.
            std::memcpy(row, source.constScanLine(y), width * 4);
            // The fourth byte of this format is not alpha, so it is set to opaque before it is
            // examined.
            if (format == QImage::Format_RGBX8888) {
                for (size_t x = 0; x < width; ++x) {
                    row[x * 4 + 3] = 0xFF;
                }
            }
            for (size_t x = 0; x < width; ++x) {
                alphaAnd &= row[x * 4 + 3];
            }
        }
    }
    buffer.isOpaque = alphaAnd == 0xFF;
    return buffer;
}

// Keeps exact sums per cell besides the count, so later averages come from the real colours
// instead of the cells' centres. Empty cells are left out, and the rest are listed by rising key.
// Bytes after the last whole pixel are ignored.
std::vector<HistogramColor> colorHistogram(std::span<const uint8_t> rgbaPixels)
{
    std::vector<uint64_t> counts(histogramCells);
    std::vector<uint64_t> redSums(histogramCells);
    std::vector<uint64_t> greenSums(histogramCells);
    std::vector<uint64_t> blueSums(histogramCells);
    const size_t pixelCount = rgbaPixels.size() / 4;
    const uint8_t* p = rgbaPixels.data();
    for (size_t i = 0; i < pixelCount; ++i, p += 4) {
        const uint32_t key = cellKey(p);
        counts[key] += 1;
        redSums[key] += p[0];
        greenSums[key] += p[1];
        blueSums[key] += p[2];
    }
    std::vector<HistogramColor> histogram;
    for (int key = 0; key < histogramCells; ++key) {
        if (counts[key] > 0) {
            // Takes the key apart again into the three bins that cellKey packed.
            histogram.push_back(HistogramColor { (key >> 10) & 31, (key >> 5) & 31, key & 31, counts[key], redSums[key],
                greenSums[key], blueSums[key] });
        }
    }
    return histogram;
}

// Sums up the listed cells: how many pixels they hold and how far their bins spread in each
// channel. A single cell has range 0 everywhere.
ColorBox::ColorBox(std::vector<size_t> cellIndices, const std::vector<HistogramColor>& colors)
    : indices(std::move(cellIndices))
{
    int lo[3] = { 31, 31, 31 };
    int hi[3] = { 0, 0, 0 };
    for (size_t index : indices) {
        const HistogramColor& c = colors[index];
        pixelCount += c.count;
        for (int ch = 0; ch < 3; ++ch) {
            lo[ch] = std::min(lo[ch], binOf(c, ch));
            hi[ch] = std::max(hi[ch], binOf(c, ch));
        }
    }
    // Without any cells the limits stay at 31 and 0, and the maximum turns the -31 into 0.
    redRange = std::max(0, hi[0] - lo[0]);
    greenRange = std::max(0, hi[1] - lo[1]);
    blueRange = std::max(0, hi[2] - lo[2]);
}

// Cuts the box along its widest channel at about half its pixels. Red wins ties, then green.
// Neither half is ever empty; a box with fewer than two cells cannot be cut and gives nothing.
std::optional<ColorBox::Halves> ColorBox::split(const std::vector<HistogramColor>& colors) const
{
    int channel = 1;
    if (redRange >= greenRange && redRange >= blueRange) {
        channel = 0;
    } else if (greenRange < blueRange) {
        channel = 2;
    }
    std::vector<size_t> sorted = indices;
    // A stable sort keeps cells with the same bin in their previous order, so equal input always
    // gives the same palette.
    std::stable_sort(sorted.begin(), sorted.end(),
        [&](size_t a, size_t b) { return binOf(colors[a], channel) < binOf(colors[b], channel); });
    const size_t n = sorted.size();
    if (n < 2) {
        return std::nullopt;
    }
    // With counts 10, 5 and 5, half is 10; the first cell reaches it, so the cut is 1 and both
    // sides hold 10 pixels.
    const uint64_t half = pixelCount / 2;
    uint64_t total = 0;
    size_t walked = 0;
    size_t cut = 0;
    for (;;) {
        // The last cell is never walked, as it must remain for the right half. If the others do
        // not reach half, as with counts 1, 1, 1 and 10, the cells are divided evenly instead: 4 /
        // 2 = 2.
        if (walked + 1 == n) {
            cut = n / 2;
            break;
        }
        total += colors[sorted[walked]].count;
        ++walked;
        if (total >= half) {
            cut = walked;
            break;
        }
    }
    cut = std::min(cut, n - 1);
    std::vector<size_t> left(sorted.begin(), sorted.begin() + std::ptrdiff_t(cut));
    std::vector<size_t> right(sorted.begin() + std::ptrdiff_t(cut), sorted.end());
    return Halves { ColorBox(std::move(left), colors), ColorBox(std::move(right), colors) };
}

// Averages over pixels, not cells, so a cell with many pixels pulls the colour towards itself.
PaletteColor ColorBox::paletteColor(const std::vector<HistogramColor>& colors) const
{
    uint64_t red = 0, green = 0, blue = 0, count = 0;
    for (size_t index : indices) {
        red += colors[index].redSum;
        green += colors[index].greenSum;
        blue += colors[index].blueSum;
        count += colors[index].count;
    }
    if (count == 0) {
        return {};
    }
    return meanColor(red, green, blue, count);
}

// Median cut: starts with one box around all cells and keeps splitting until the limit is reached.
// The limit is held between 1 and 256, so that an index fits a byte.
std::vector<PaletteColor> paletteColors(const std::vector<HistogramColor>& histogram, int maxColors)
{
    const size_t limit = size_t(std::clamp(maxColors, 1, 256));
    if (histogram.empty()) {
        return {};
    }
    std::vector<PaletteColor> palette;
    // With few enough cells each gets its own entry, and no splitting is needed. Colours that
    // share a cell are still merged into their mean.
    if (histogram.size() <= limit) {
        for (const HistogramColor& c : histogram) {
            palette.push_back(meanColor(c.redSum, c.greenSum, c.blueSum, c.count));
        }
        return palette;
    }
    std::vector<size_t> all(histogram.size());
    for (size_t i = 0; i < all.size(); ++i) {
        all[i] = i;
    }
    std::vector<ColorBox> boxes;
    boxes.emplace_back(std::move(all), histogram);
    while (boxes.size() < limit) {
        size_t chosen = 0;
        // The score weighs spread by pixel count: a range of 4 with 100 pixels, 400, comes before
        // a range of 10 with 30 pixels, 300. On a tie the earlier box wins.
        uint64_t bestScore = uint64_t(largestRange(boxes[0])) * boxes[0].pixelCount;
        for (size_t i = 1; i < boxes.size(); ++i) {
            const uint64_t score = uint64_t(largestRange(boxes[i])) * boxes[i].pixelCount;
            if (score > bestScore) {
                bestScore = score;
                chosen = i;
            }
        }
        // A box with one cell scores 0, so it is chosen only when no box is left to split.
        if (boxes[chosen].indices.size() < 2) {
            break;
        }
        std::optional<ColorBox::Halves> halves = boxes[chosen].split(histogram);
        if (!halves) {
            break;
        }
        // chosen is only valid until this erase; the halves were built beforehand and join at the
        // end.
        boxes.erase(boxes.begin() + std::ptrdiff_t(chosen));
        boxes.push_back(std::move(halves->left));
        boxes.push_back(std::move(halves->right));
    }
    // The colours with the most pixels come first in the palette.
    std::stable_sort(
        boxes.begin(), boxes.end(), [](const ColorBox& a, const ColorBox& b) { return a.pixelCount > b.pixelCount; });
    for (const ColorBox& box : boxes) {
        palette.push_back(box.paletteColor(histogram));
    }
    return refinedPalette(std::move(palette), histogram, 1);
}

// Each round assigns every cell to its nearest entry and moves that entry to the mean of the
// pixels it received. The number and order of entries stay the same.
std::vector<PaletteColor> refinedPalette(
    std::vector<PaletteColor> palette, const std::vector<HistogramColor>& histogram, int iterations)
{
    if (palette.size() < 2 || iterations <= 0) {
        return palette;
    }
    for (int iteration = 0; iteration < iterations; ++iteration) {
        std::vector<uint64_t> counts(palette.size()), reds(palette.size()), greens(palette.size()),
            blues(palette.size());
        for (const HistogramColor& c : histogram) {
            const PaletteColor mean = meanColor(c.redSum, c.greenSum, c.blueSum, c.count);
            const size_t nearest = nearestIndex(mean.red, mean.green, mean.blue, palette);
            counts[nearest] += c.count;
            reds[nearest] += c.redSum;
            greens[nearest] += c.greenSum;
            blues[nearest] += c.blueSum;
        }
        bool changed = false;
        for (size_t i = 0; i < palette.size(); ++i) {
            // An entry that attracted no cells keeps its colour; its mean would be a division by
            // zero.
            if (counts[i] == 0) {
                continue;
            }
            const PaletteColor moved = meanColor(reds[i], greens[i], blues[i], counts[i]);
            if (!(moved == palette[i])) {
                palette[i] = moved;
                changed = true;
            }
        }
        // Once nothing moves, further rounds would give the same result.
        if (!changed) {
            break;
        }
    }
    return palette;
}

// Gives each cell the entry nearest to its centre, whether or not the image uses that cell. The
// palette may hold at most 256 entries, since the indices are stored as bytes.
std::vector<uint8_t> paletteLookup(const std::vector<PaletteColor>& palette)
{
    std::vector<uint8_t> table(histogramCells, 0);
    if (palette.empty()) {
        return table;
    }
    for (int key = 0; key < histogramCells; ++key) {
        // Turns a bin into the middle of its eight values: bin 25 covers 200 to 207 and becomes
        // 204.
        const int red = ((key >> 10) & 31) * 8 + 4;
        const int green = ((key >> 5) & 31) * 8 + 4;
        const int blue = (key & 31) * 8 + 4;
        table[size_t(key)] = uint8_t(nearestIndex(red, green, blue, palette));
    }
    return table;
}

namespace {

void checkDimensions(uint64_t width, uint64_t height)
{
    // PNG allows dimensions up to 2^31 - 1.
    if (width < 1 || height < 1 || width > maxPngInteger || height > maxPngInteger) {
        throw ImageOutputEncodingError::encodingFailed();
    }
}

// Room for the filtered scanlines; running out of memory fails the encoding.
ByteBuffer scanlineBuffer(size_t bytes)
{
    ByteBuffer rows;
    try {
        rows.resize(bytes);
    } catch (const std::bad_alloc&) {
        throw ImageOutputEncodingError::encodingFailed();
    }
    return rows;
}

// Signature, IHDR, PLTE, one IDAT of the compressed scanlines, IEND.
QByteArray assembleIndexedPNG(
    uint64_t width, uint64_t height, const ByteBuffer& rows, const std::vector<PaletteColor>& palette)
{
    if (palette.empty() || palette.size() > 256) {
        throw ImageOutputEncodingError::encodingFailed();
    }
    const QByteArray compressed = zlibCompressed(rows);
    // A chunk's length field is bound by the same maximum as the dimensions.
    if (uint64_t(compressed.size()) > maxPngInteger) {
        throw ImageOutputEncodingError::encodingFailed();
    }
    QByteArray out;
    // The 128 covers everything but pixels and palette: 8 bytes of signature, 13 of header and 12
    // around each of four chunks make 69.
    out.reserve(compressed.size() + qsizetype(palette.size()) * 3 + 128);
    out.append(reinterpret_cast<const char*>(pngSignature.data()), pngSignature.size());
    uint8_t header[13];
    putBigEndian32(uint32_t(width), header);
    putBigEndian32(uint32_t(height), header + 4);
    // Eight bits per index and colour type 3, a palette image; the three zeros stand for the
    // standard compression and filter methods and no interlacing.
    header[8] = 8;
    header[9] = 3;
    header[10] = 0;
    header[11] = 0;
    header[12] = 0;
    appendPNGChunk("IHDR", header, out);
    std::vector<uint8_t> plte;
    plte.reserve(palette.size() * 3);
    for (const PaletteColor& c : palette) {
        plte.push_back(c.red);
        plte.push_back(c.green);
        plte.push_back(c.blue);
    }
    appendPNGChunk("PLTE", plte, out);
    appendPNGChunk("IDAT",
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(compressed.constData()), size_t(compressed.size())),
        out);
    appendPNGChunk("IEND", {}, out);
    return out;
}

} // namespace

// Reduces the pixels to a palette and writes them. Alpha is not consulted and no transparency
// chunk is written, so the result depends on the stored colour bytes alone.
QByteArray indexedPNGData(const RGBAPixelBuffer& buffer, int maxColors)
{
    const uint64_t width = uint64_t(buffer.width);
    const uint64_t height = uint64_t(buffer.height);
    checkDimensions(width, height);
    const std::vector<HistogramColor> histogram = colorHistogram(buffer.pixels);
    if (histogram.empty()) {
        throw ImageOutputEncodingError::encodingFailed();
    }
    const std::vector<PaletteColor> palette = paletteColors(histogram, maxColors);
    const std::vector<uint8_t> table = paletteLookup(palette);
    // The indices go straight into their scanlines (filter byte None first),
    // which saves a full-size copy.
    const std::optional<uint64_t> total = checkedProduct(width + 1, height);
    // The loop below reads four bytes for each pixel without further checks, so the buffer must
    // match the dimensions. Their product cannot overflow after checkDimensions.
    if (!total || *total > std::numeric_limits<size_t>::max() / 2 || buffer.pixels.size() / 4 != width * height) {
        throw ImageOutputEncodingError::encodingFailed();
    }
    ByteBuffer rows = scanlineBuffer(size_t(*total));
    const uint8_t* p = buffer.pixels.data();
    uint8_t* out = rows.data();
    for (uint64_t y = 0; y < height; ++y) {
        *out++ = 0;
        for (uint64_t x = 0; x < width; ++x, p += 4) {
            *out++ = table[cellKey(p)];
        }
    }
    return assembleIndexedPNG(width, height, rows, palette);
}

// For pixels that have already been matched to a palette: the indexes are written unchanged, one
// byte each, row after row.
QByteArray indexedPNGData(
    uint64_t width, uint64_t height, std::span<const uint8_t> indexes, const std::vector<PaletteColor>& palette)
{
    checkDimensions(width, height);
    if (palette.empty() || palette.size() > 256) {
        throw ImageOutputEncodingError::encodingFailed();
    }
    return assembleIndexedPNG(width, height, filteredIndexedRows(indexes, width, height), palette);
}

// Puts a filter byte in front of each row. A 3 by 2 image has 6 indexes and gives 2 * (3 + 1) = 8
// bytes; any other number of indexes is rejected.
ByteBuffer filteredIndexedRows(std::span<const uint8_t> indexes, uint64_t width, uint64_t height)
{
    const std::optional<uint64_t> pixelCount = checkedProduct(width, height);
    const std::optional<uint64_t> total = checkedProduct(width + 1 > width ? width + 1 : 0, height);
    if (!pixelCount || !total || *pixelCount != indexes.size() || *total > std::numeric_limits<size_t>::max() / 2) {
        throw ImageOutputEncodingError::encodingFailed();
    }
    ByteBuffer rows = scanlineBuffer(size_t(*total));
    uint8_t* out = rows.data();
    const uint8_t* in = indexes.data();
    for (uint64_t y = 0; y < height; ++y) {
        *out++ = 0; // filter type None
        std::memcpy(out, in, size_t(width));
        out += width;
        in += width;
    }
    return rows;
}

QByteArray zlibCompressed(std::span<const uint8_t> bytes)
{
    // Leaves headroom for compressBound, which returns somewhat more than its input.
    if (bytes.size() > std::numeric_limits<uLong>::max() / 2) {
        throw ImageOutputEncodingError::encodingFailed();
    }
    // The largest size the result can have, so compress2 does not run out of room.
    uLongf length = compressBound(uLong(bytes.size()));
    if (length > uLongf(std::numeric_limits<qsizetype>::max())) {
        throw ImageOutputEncodingError::encodingFailed();
    }
    QByteArray out;
    try {
        out.resize(qsizetype(length));
    } catch (const std::bad_alloc&) {
        throw ImageOutputEncodingError::encodingFailed();
    }
    // length goes in as the room available and comes back as the bytes written, which is what the
    // buffer is cut down to.
    const int status = compress2(reinterpret_cast<Bytef*>(out.data()), &length, bytes.data(), uLong(bytes.size()), 6);
    if (status != Z_OK) {
        throw ImageOutputEncodingError::encodingFailed();
    }
    out.truncate(qsizetype(length));
    return out;
}

void appendPNGChunk(const char (&type)[5], std::span<const uint8_t> payload, QByteArray& out)
{
    // An offset rather than a pointer, because resize may move the data.
    const qsizetype at = out.size();
    out.resize(at + qsizetype(payload.size() + chunkOverhead));
    writePNGChunk(type, payload, reinterpret_cast<uint8_t*>(out.data()) + at);
}

// Writes length, type, payload and checksum. The caller must provide 12 bytes more than the
// payload, and the payload's size must fit 32 bits.
void writePNGChunk(const char (&type)[5], std::span<const uint8_t> payload, uint8_t* to)
{
    putBigEndian32(uint32_t(payload.size()), to);
    std::memcpy(to + 4, type, 4);
    // An empty span may have a null pointer, which memcpy must not be given even for zero bytes.
    if (!payload.empty()) {
        std::memcpy(to + 8, payload.data(), payload.size());
    }
    putBigEndian32(crc32Value(type, payload), to + 8 + payload.size());
}

// The checksum covers the type and the payload, but not the length.
uint32_t crc32Value(const char (&type)[5], std::span<const uint8_t> payload)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(type), 4);
    // zlib's crc32 takes at most uInt bytes at a time.
    const uint8_t* p = payload.data();
    size_t left = payload.size();
    // Skipped for an empty payload. This matters because zlib's crc32 answers a null pointer with
    // its start value, which would lose the type's part.
    while (left > 0) {
        const uInt piece = uInt(std::min<size_t>(left, 1u << 30));
        crc = crc32(crc, p, piece);
        p += piece;
        left -= piece;
    }
    return uint32_t(crc);
}

// Rounds each colour channel to the nearest multiple of the step, with the step held between 2 and
// 32. Alpha is never changed.
void quantizeRGBA(std::span<uint8_t> rgbaPixels, int colorStep)
{
    const int step = std::clamp(colorStep, 2, 32);
    const int half = step / 2;
    uint8_t* p = rgbaPixels.data();
    const size_t pixelCount = rgbaPixels.size() / 4;
    for (size_t i = 0; i < pixelCount; ++i, p += 4) {
        const int alpha = p[3];
        if (alpha == 0) {
            // Fully transparent pixels all become the same value, whatever colour they carried.
            p[0] = p[1] = p[2] = 0;
            continue;
        }
        for (int ch = 0; ch < 3; ++ch) {
            int v = p[ch];
            // Pure black and white levels stay exact. With a step of 8, 99 becomes 103 - 7 = 96
            // and 100 becomes 104.
            if (v != 0 && v != 255) {
                const int lifted = v + half;
                // Rounding up can pass the byte range: 254 with a step of 8 gives 256, which is
                // held at 255.
                v = std::clamp(lifted - lifted % step, 0, 255);
            }
            // A premultiplied channel may not exceed its alpha. With alpha 101, a value of 100
            // rounded up to 104 is brought back to 101.
            if (alpha != 255 && alpha < v) {
                v = alpha;
            }
            p[ch] = uint8_t(v);
        }
    }
}

} // namespace CompressedPng
