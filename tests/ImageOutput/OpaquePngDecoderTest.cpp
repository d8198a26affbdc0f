/*
 * Assembles PNG files byte by byte and compares the fast opaque decoder with Qt's own PNG reader.
 * Rows are filtered, deflated, split into IDAT chunks and framed by a header and IEND, so each
 * step can be varied or damaged on its own. Each case states whether the fast decoder should take
 * the file. Either way, UntrustedImageInput must agree with Qt on whether the file decodes and on
 * the resulting image. A last test covers decoding into an image the caller supplies.
 */
#include "ImageOutput/OpaquePngDecoder.h"
#include "ImageOutput/UntrustedImageInput.h"
#include "TestImages.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Most significant byte first, as PNG stores its integers: 5905 is 0x1711 and becomes 00 00 17 11.
QByteArray bigEndian(uint32_t value)
{
    const char bytes[4] = { char(value >> 24), char(value >> 16), char(value >> 8), char(value) };
    return QByteArray(bytes, 4);
}

// The CRC covers the type and the payload but not the length in front of them. `type` must have at
// least four characters, as exactly four are read.
QByteArray chunk(const char* type, const QByteArray& payload)
{
    const QByteArray typed = QByteArray(type, 4) + payload;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()));
    return bigEndian(uint32_t(payload.size())) + typed + bigEndian(uint32_t(crc));
}

// Builds the 13-byte payload: two sizes, bit depth 8, colour type, compression, filter method and
// interlace. The default colour type 2 is RGB without alpha.
QByteArray header(int width, int height, int colorType = 2, int interlace = 0)
{
    const char rest[5] = { 8, char(colorType), 0, 0, char(interlace) };
    return chunk("IHDR", bigEndian(width) + bigEndian(height) + QByteArray(rest, 5));
}

// Picks whichever of left, above and upper left is nearest to a + b - c, with ties going to a,
// then b. For a = 10, b = 20, c = 15 the distances are 5, 5 and 0, so c is returned.
int paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The image's rows as 8-bit RGB, each with the filter filterOf(y) applied.
QByteArray filteredRows(const QImage& image, const std::function<int(int)>& filterOf)
{
    const int n = image.width() * 3;
    QByteArray out;
    // PNG treats the row above the first one as all zeros.
    QByteArray above(n, 0);
    for (int y = 0; y < image.height(); ++y) {
        QByteArray row(n, 0);
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            row[3 * x] = char(qRed(c));
            row[3 * x + 1] = char(qGreen(c));
            row[3 * x + 2] = char(qBlue(c));
        }
        const int filter = filterOf(y);
        out.append(char(filter));
        for (int k = 0; k < n; ++k) {
            // The left neighbour is the same channel one pixel back, hence three bytes, and counts
            // as zero in the first pixel.
            const int a = k >= 3 ? uchar(row[k - 3]) : 0;
            const int b = uchar(above[k]);
            const int c = k >= 3 ? uchar(above[k - 3]) : 0;
            const int predictors[5] = { 0, a, b, (a + b) / 2, paeth(a, b, c) };
            // The difference wraps modulo 256: 5 predicted as 10 is stored as 251. Capping the
            // index keeps a filter number above 4 inside the table, while the filter byte written
            // above stays as given.
            out.append(char(uchar(row[k]) - predictors[std::min(filter, 4)]));
        }
        // Predictions use the unfiltered bytes, so it is the raw row that is carried over.
        above = row;
    }
    return out;
}

QByteArray zlibStream(const QByteArray& data, int level = 6)
{
    // `size` goes in as the room available, enough for the worst case, and comes back as the
    // length used, to which the buffer is then cut.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), 0);
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
        uLong(data.size()), level);
    out.truncate(qsizetype(size));
    return out;
}

// The stream in `pieces` IDAT chunks between the given header and IEND.
QByteArray png(const QByteArray& head, const QByteArray& stream, int pieces = 1, const QByteArray& tail = {})
{
    QByteArray out = QByteArray("\x89PNG\r\n\x1a\n", 8) + head;
    // Rounded up so that no more than `pieces` chunks result: 10 bytes in 4 pieces give chunks of
    // 3, 3, 3 and 1.
    const qsizetype step = (stream.size() + pieces - 1) / pieces;
    for (qsizetype at = 0; at < stream.size(); at += step) {
        out += chunk("IDAT", stream.mid(at, step));
    }
    // `tail` lands after the last IDAT, while extra chunks meant to precede the image data are
    // passed as part of `head`.
    return out + tail + chunk("IEND", {});
}

QImage noise(int width, int height, uint32_t seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The top byte is forced to 255, so pixels are opaque whatever the generator returns.
            image.setPixel(x, y, 0xFF000000u | TestImages::nextRandom(seed));
        }
    }
    return image;
}

// Returns a null image when Qt cannot read the bytes, which the tests take as the expected outcome
// for that file.
QImage decodedByQt(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return reader.read();
}

void expectSameImage(const QImage& actual, const QImage& expected, const char* name)
{
    EXPECT_EQ(actual.format(), expected.format()) << name;
    EXPECT_EQ(actual, expected) << name;
    EXPECT_EQ(actual.dotsPerMeterX(), expected.dotsPerMeterX()) << name;
    // Resolution is checked for each axis on its own, because comparing two QImages does not cover
    // it.
    EXPECT_EQ(actual.dotsPerMeterY(), expected.dotsPerMeterY()) << name;
    EXPECT_EQ(actual.colorSpace(), expected.colorSpace()) << name;
}

} // namespace

// Every PNG decodes as the general decoder decodes it, whether the fast
// decoder takes it or leaves it to the general one.
TEST(OpaquePngDecoder, DecodesAsTheGeneralDecoderOrLeavesThePngToIt)
{
    const QImage tiles = noise(37, 23, 3);
    const QImage screen = TestImages::screenLike(203, 61);
    const QByteArray tilesRows = filteredRows(tiles, [](int y) { return y % 5; });
    // Steps through the filters as 0, 2, 4, 1, 3, so they follow one another in a different order
    // than in the tiles.
    const QByteArray screenRows = filteredRows(screen, [](int y) { return (y * 7) % 5; });
    // The two axes differ so that swapping them would be noticed. The final byte 1 gives the unit
    // as the metre.
    const QByteArray phys = chunk("pHYs", bigEndian(5905) + bigEndian(3937) + QByteArray(1, 1));
    // The junk sits inside the IDAT payload with a correct chunk CRC, so only the end of the zlib
    // stream gives it away.
    const QByteArray streamThenJunk = zlibStream(tilesRows) + QByteArray("junk");
    QByteArray badFilter = tilesRows;
    // A filtered row takes 37 * 3 + 1 = 112 bytes, so offset 448 is the filter byte of row 4. PNG
    // defines filters 0 to 4 only.
    badFilter[(37 * 3 + 1) * 4] = 5;
    QByteArray badChecksum = zlibStream(tilesRows);
    // A zlib stream ends with the checksum of its data, so the rows still inflate correctly and
    // only the final comparison fails.
    badChecksum[badChecksum.size() - 1] = char(badChecksum.back() ^ 1);
    QByteArray badCrc = png(header(37, 23), zlibStream(tilesRows));
    // IEND fills the last 12 bytes, which makes the 13th from the end the last byte of the IDAT
    // chunk's CRC.
    badCrc[badCrc.size() - 13] = char(badCrc[badCrc.size() - 13] ^ 1);

    struct Case {
        const char* name;
        QByteArray bytes;
        bool fastTakes;
    };
    // The cut-short case removes 40 bytes from the stream before it is framed, so its chunks stay
    // well formed. The case without IEND cuts the finished file instead, by exactly the 12 bytes
    // of that chunk.
    std::vector<Case> cases = {
        { "each filter in turn", png(header(37, 23), zlibStream(tilesRows)), true },
        { "stream in many chunks", png(header(203, 61) + phys, zlibStream(screenRows), 9), true },
        { "stored stream wider than the image's spare bytes", png(header(37, 23), zlibStream(tilesRows, 0), 5), true },
        { "one pixel wide", png(header(1, 9), zlibStream(filteredRows(noise(1, 9, 5), [](int y) { return y % 5; })), 3),
            true },
        { "resolution in no unit",
            png(header(37, 23) + chunk("pHYs", bigEndian(7) + bigEndian(9) + QByteArray(1, 0)), zlibStream(tilesRows)),
            true },
        { "sRGB", png(header(37, 23) + chunk("sRGB", QByteArray(1, 0)), zlibStream(tilesRows)), true },
        { "with alpha", png(header(37, 23, 6), zlibStream(QByteArray((37 * 4 + 1) * 23, 0))), false },
        { "gamma", png(header(37, 23) + chunk("gAMA", bigEndian(100000)), zlibStream(tilesRows)), false },
        { "text", png(header(37, 23), zlibStream(tilesRows), 1, chunk("tEXt", QByteArray("Title\0x", 7))), false },
        { "bytes after the stream", png(header(37, 23), streamThenJunk), false },
        { "more rows than the header", png(header(37, 20), zlibStream(tilesRows)), false },
        { "unknown filter", png(header(37, 23), zlibStream(badFilter)), false },
        { "stream cut short", png(header(37, 23), zlibStream(tilesRows).chopped(40)), false },
        { "wrong stream checksum", png(header(37, 23), badChecksum), false },
        { "wrong chunk CRC", badCrc, false },
        { "no IEND", png(header(37, 23), zlibStream(tilesRows)).chopped(12), false },
    };
    // Filters 1 to 4 each get a turn on the first row, where there is no real row above. The first
    // case already starts with filter 0.
    for (int shift = 1; shift < 5; ++shift) {
        cases.push_back({ "first row with each filter",
            png(header(37, 23), zlibStream(filteredRows(tiles, [shift](int y) { return (y + shift) % 5; }))), true });
    }

    for (const Case& c : cases) {
        // A null image goes in, so the decoder has to provide the pixels itself.
        QImage fast;
        EXPECT_EQ(OpaquePngDecoder::decode(c.bytes, fast), c.fastTakes) << c.name;
        const QImage expected = decodedByQt(c.bytes);
        if (c.fastTakes) {
            ASSERT_FALSE(expected.isNull()) << c.name;
            expectSameImage(fast, expected, c.name);
        }
        const auto decoded = UntrustedImageInput::decodeImage(c.bytes);
        // For files the fast decoder leaves alone, Qt's outcome decides: decodeImage has to
        // succeed or fail with it.
        EXPECT_EQ(decoded.has_value(), !expected.isNull()) << c.name;
        if (decoded && !expected.isNull()) {
            expectSameImage(decoded->pixels, expected, c.name);
        }
    }
}

// The caller's buffer is used when it fits, and refused when it does not.
TEST(OpaquePngDecoder, FillsAGivenImageOfTheRightShapeOnly)
{
    const QImage source = noise(64, 40, 9);
    const QByteArray bytes = png(header(64, 40), zlibStream(filteredRows(source, [](int y) { return y % 5; })));

    QImage target(64, 40, QImage::Format_RGB32);
    const uchar* buffer = target.constBits();
    ASSERT_TRUE(OpaquePngDecoder::decode(bytes, target));
    // An unchanged address shows that the pixels were written in place and not into a new buffer.
    EXPECT_EQ(target.constBits(), buffer);
    EXPECT_EQ(target, source);

    // One row too many is enough for a refusal, and so is ARGB32, although it has the same size
    // and bytes per pixel.
    QImage otherSize(64, 41, QImage::Format_RGB32);
    EXPECT_FALSE(OpaquePngDecoder::decode(bytes, otherSize));
    QImage otherFormat(64, 40, QImage::Format_ARGB32);
    EXPECT_FALSE(OpaquePngDecoder::decode(bytes, otherFormat));
}
