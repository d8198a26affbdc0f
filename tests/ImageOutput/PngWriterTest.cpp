/*
 * Checks the lossless PNG output: colour type and pixels for many source formats, the recorded
 * resolution, the filter chosen for each row, and the compressed stream of large images. Tests
 * encode through ImageOutputEncoder, split the bytes with PngInspection, and compare them with the
 * source or with a calculation repeated here. The filter and size checks also inflate the image
 * data to get at the filtered rows. Parameterized suites run the same body over tables of formats
 * and shapes.
 */
#include "ImageOutput/ImageOutputEncoder.h"
#include "ImageOutput/PngWriter.h"
#include "PngInspection.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QThreadPool>

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <ostream>
#include <set>

using namespace PngInspection;

namespace {

// `translucent` selects the source picture, `expectedColorType` is PNG's 2 for RGB or 6 for RGBA,
// and `tolerance` is the largest difference allowed in a channel.
struct FormatCase {
    const char* name;
    QImage::Format format;
    bool translucent;
    int expectedColorType;
    int tolerance; // premultiplied sources lose precision at low alpha
};

class OriginalPngFormats : public ::testing::TestWithParam<FormatCase> { };

} // namespace

TEST_P(OriginalPngFormats, DecodesToTheSourcePixels)
{
    const FormatCase& c = GetParam();
    // The odd width matters: in RGB888 a row has 183 bytes of pixels, which QImage pads to 184, so
    // a writer that took rows as contiguous would shift the picture.
    const QImage straight = c.translucent ? TestImages::translucent(61, 37) : TestImages::screenLike(61, 37);
    const QImage source = straight.convertToFormat(c.format);

    const QByteArray png = ImageOutputEncoder::encodeImage(source, ImageOutputEncoder::TypeIdentifier::png, {});
    const auto parsed = chunks(png);
    ASSERT_TRUE(parsed);
    const auto ihdr = header(*parsed);
    ASSERT_TRUE(ihdr);
    EXPECT_EQ(ihdr->width, 61u);
    EXPECT_EQ(ihdr->height, 37u);
    // This holds for RGBA64 as well: 16-bit channels are written with 8 bits.
    EXPECT_EQ(ihdr->bitDepth, 8);
    EXPECT_EQ(ihdr->colorType, c.expectedColorType);
    EXPECT_EQ(ihdr->interlace, 0);

    const QImage decoded = decodeWithLibpng(png);
    ASSERT_FALSE(decoded.isNull());
    // The expected image passes through the same format as the source, so precision lost in that
    // conversion is not counted against the encoder.
    const QImage expected = straight.convertToFormat(c.format).convertToFormat(QImage::Format_RGBA8888);
    EXPECT_LE(TestImages::maxChannelDifference(decoded, expected), c.tolerance);
}

// ARGB32 appears twice: with opaque pixels it must give colour type 2, with translucent ones 6, so
// the pixels decide and not the format. Grayscale is written as RGB. The names become part of the
// test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Formats, OriginalPngFormats,
    ::testing::Values(FormatCase { "rgb32", QImage::Format_RGB32, false, 2, 0 },
        FormatCase { "opaqueArgb32", QImage::Format_ARGB32, false, 2, 0 },
        FormatCase { "argb32", QImage::Format_ARGB32, true, 6, 0 },
        FormatCase { "argb32Premultiplied", QImage::Format_ARGB32_Premultiplied, true, 6, 1 },
        FormatCase { "rgba8888", QImage::Format_RGBA8888, true, 6, 0 },
        FormatCase { "rgba8888Premultiplied", QImage::Format_RGBA8888_Premultiplied, true, 6, 1 },
        FormatCase { "rgbx8888", QImage::Format_RGBX8888, false, 2, 0 },
        FormatCase { "rgb888", QImage::Format_RGB888, false, 2, 0 },
        FormatCase { "rgba64", QImage::Format_RGBA64, true, 6, 0 },
        FormatCase { "grayscale8", QImage::Format_Grayscale8, false, 2, 0 }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(OriginalPng, RecordsThePointSizeAsPixelsPerMetre)
{
    struct Case {
        QSize pixels;
        QSizeF points;
        // Horizontal value first, then vertical; nothing means that no pHYs chunk may be written.
        std::optional<std::pair<uint32_t, uint32_t>> perMetre;
    };
    // 300 pixels over 300 points is 72 DPI, and 72 / 0.0254 = 2834.6 rounds to 2835. The third
    // case has 200 pixels over 100 points vertically, so each axis needs its own value. One zero
    // or negative side is enough to drop the resolution for both.
    const std::array cases {
        Case { { 2000, 1000 }, { 1000, 500 }, std::pair { 5669u, 5669u } }, // 144 DPI
        Case { { 300, 200 }, { 300, 200 }, std::pair { 2835u, 2835u } }, // 72 DPI
        Case { { 300, 200 }, { 300, 100 }, std::pair { 2835u, 5669u } },
        Case { { 300, 200 }, { 0, 100 }, std::nullopt },
        Case { { 300, 200 }, { 300, -1 }, std::nullopt },
    };
    for (const Case& c : cases) {
        QImage image(c.pixels, QImage::Format_RGB32);
        image.fill(qRgb(10, 20, 30));
        const EncodedImageOutput out
            = ImageOutputEncoder::encode(ImageOutputSource { image, c.points }, ScreenshotImageQuality::original);
        EXPECT_EQ(out.fileExtension, "png");
        EXPECT_EQ(out.contentType, "image/png");
        EXPECT_EQ(out.pasteboardType, "image/png");
        EXPECT_EQ(out.pixelSize, QSizeF(c.pixels));
        const auto parsed = chunks(out.data);
        ASSERT_TRUE(parsed);
        const auto phys = physicalSize(*parsed);
        // Asserted before the values are compared, since `c.perMetre` is dereferenced whenever a
        // chunk was found.
        ASSERT_EQ(phys.has_value(), c.perMetre.has_value()) << c.points.width() << "x" << c.points.height();
        if (phys) {
            EXPECT_EQ(phys->x, c.perMetre->first);
            EXPECT_EQ(phys->y, c.perMetre->second);
            EXPECT_EQ(phys->unit, 1);
        }
        // Only the chunks that matter, in order.
        std::vector<QByteArray> types = chunkTypes(*parsed);
        EXPECT_EQ(types.front(), "IHDR");
        EXPECT_EQ(types.back(), "IEND");
        // Exactly one pHYs chunk when there is a resolution, otherwise none.
        EXPECT_EQ(std::count(types.begin(), types.end(), QByteArray("pHYs")), phys ? 1 : 0);
    }
}

// Each row must carry the filter with the smallest sum of absolute
// differences among all five (earlier filter on a tie).
TEST(OriginalPng, EachRowTakesTheCheapestOfTheFiveFilters)
{
    // Rows of a few bytes, rows that end part-way through a 16-byte block,
    // and an image over several strips, whose first rows are filtered
    // against the row before them like any other.
    for (const QImage& source :
        { TestImages::screenLike(97, 64), TestImages::translucent(40, 30), TestImages::screenLike(1, 9),
            TestImages::screenLike(6, 40), TestImages::translucent(21, 17), TestImages::screenLike(1200, 700) }) {
        const QByteArray png = ImageOutputEncoder::encodeImage(source, ImageOutputEncoder::TypeIdentifier::png, {});
        const auto parsed = chunks(png);
        ASSERT_TRUE(parsed);
        const auto ihdr = header(*parsed);
        // Filters look back by a whole pixel, so this is also the distance to the left neighbour.
        const int bpp = ihdr->colorType == 6 ? 4 : 3;
        const auto data = inflatedImageData(*parsed);
        ASSERT_TRUE(data);
        const size_t rowBytes = size_t(ihdr->width) * bpp;
        // Every row is stored as one filter byte followed by its pixel bytes.
        ASSERT_EQ(size_t(data->size()), (rowBytes + 1) * ihdr->height);

        // Filter costs depend on the unfiltered bytes, so these are taken from the decoded
        // picture.
        const QImage decoded = decodeWithLibpng(png);
        // `prev` starts as zeros, which is what PNG uses above the first row.
        std::vector<uint8_t> prev(rowBytes, 0), cur(rowBytes);
        std::set<int> used;
        for (uint32_t y = 0; y < ihdr->height; ++y) {
            const uchar* px = decoded.constScanLine(int(y));
            for (uint32_t x = 0; x < ihdr->width; ++x) {
                for (int ch = 0; ch < bpp; ++ch) {
                    // The decoded picture has four bytes per pixel in every case. With a `bpp` of
                    // 3 its alpha is skipped.
                    cur[x * bpp + ch] = px[x * 4 + ch];
                }
            }
            std::array<uint64_t, 5> sums {};
            for (size_t i = 0; i < rowBytes; ++i) {
                const int a = i >= size_t(bpp) ? cur[i - bpp] : 0;
                const int b = prev[i];
                const int c = i >= size_t(bpp) ? prev[i - bpp] : 0;
                const int p = a + b - c;
                const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                const int paeth = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                const int predictions[5] = { 0, a, b, (a + b) / 2, paeth };
                for (int f = 0; f < 5; ++f) {
                    const uint8_t v = uint8_t(cur[i] - predictions[f]);
                    // Counts the wrapped difference by its distance from zero: 250 stands for -6
                    // and adds 6, while 128 adds 128.
                    sums[f] += v < 128 ? v : 256 - v;
                }
            }
            // Row y starts after y full rows: at 97 RGB pixels a row takes 292 bytes, so the
            // filter byte of row 2 is at 584.
            const int chosen = uint8_t(data->at(qsizetype(y * (rowBytes + 1))));
            ASSERT_LT(chosen, 5);
            // min_element returns the first of equal sums, which is how a tie goes to the earlier
            // filter.
            const int cheapest = int(std::min_element(sums.begin(), sums.end()) - sums.begin());
            EXPECT_EQ(chosen, cheapest) << "row " << y;
            used.insert(chosen);
            // The current row becomes the one above. The old buffer is overwritten completely in
            // the next round, so its contents do not matter.
            std::swap(prev, cur);
        }
        // Ensures the picture really calls for different filters. If one filter won everywhere,
        // the row checks would say little about the choice.
        EXPECT_GE(used.size(), 2u);
    }
}

namespace {

// The filtered rows of a PNG deflated as one zlib stream, as a single thread
// writes them: the size the striped stream is measured against.
qsizetype oneStreamSize(const QByteArray& rows)
{
    z_stream zs {};
    // EXPECT is used because ASSERT can only return from a function without a result.
    EXPECT_EQ(deflateInit2(&zs, 6, Z_DEFLATED, 15, 8, Z_FILTERED), Z_OK);
    // deflateBound gives room for the worst case, so a single call with Z_FINISH can write the
    // whole stream.
    QByteArray out(qsizetype(deflateBound(&zs, uLong(rows.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(rows.constData()));
    zs.avail_in = uInt(rows.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    const qsizetype size = qsizetype(zs.total_out);
    deflateEnd(&zs);
    return size;
}

// Counts payloads only, so the 12 bytes of framing around each chunk do not enter the comparison
// with a single stream.
qsizetype idatSize(const std::vector<Chunk>& chunks)
{
    qsizetype size = 0;
    for (const Chunk& c : chunks) {
        if (c.type == "IDAT") {
            size += c.payload.size();
        }
    }
    return size;
}

// Pairs a picture with the name that identifies it in test names and messages.
struct ShapeCase {
    const char* name;
    QImage image;
};

// Test names instead of the bytes of the case.
void PrintTo(const ShapeCase& c, std::ostream* os)
{
    *os << c.name;
}

class OriginalPngShapes : public ::testing::TestWithParam<ShapeCase> { };

} // namespace

// Large images are deflated in strips on several threads; whatever the
// shape, the result is one stream that both decoders read back exactly, and
// barely larger than a single stream of the same rows.
TEST_P(OriginalPngShapes, DecodeExactlyWithLibpngAndQt)
{
    const QImage& source = GetParam().image;
    const QByteArray png = ImageOutputEncoder::encodeImage(source, ImageOutputEncoder::TypeIdentifier::png, {});
    const QImage expected = source.convertToFormat(QImage::Format_RGBA8888);

    const QImage byLibpng = decodeWithLibpng(png);
    // The size is asserted first, as a failed decode gives a null image with nothing to compare.
    ASSERT_EQ(byLibpng.size(), source.size());
    EXPECT_EQ(TestImages::maxChannelDifference(byLibpng, expected), 0);
    const QImage byQt = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(byQt.size(), source.size());
    EXPECT_EQ(TestImages::maxChannelDifference(byQt, expected), 0);

    const auto parsed = chunks(png);
    ASSERT_TRUE(parsed);
    const auto rows = inflatedImageData(*parsed);
    ASSERT_TRUE(rows);
    // Allows 2 percent: a single stream of 1,000,000 bytes permits 1,020,000. Below 50 bytes the
    // margin is less than one byte, so the smallest images may not grow at all.
    EXPECT_LE(double(idatSize(*parsed)), double(oneStreamSize(*rows)) * 1.02);
}

// The shapes cover the extremes of rows and strips. 600000 rows of 4 bytes are about 2.3 MiB,
// which makes three strips, the last one partly filled. A row of 16384 pixels with alpha takes
// 65537 bytes with its filter byte, one more than 64 KiB.
INSTANTIATE_TEST_SUITE_P(Shapes, OriginalPngShapes,
    ::testing::Values(ShapeCase { "onePixel", TestImages::screenLike(1, 1) },
        ShapeCase { "onePixelTranslucent", TestImages::translucent(1, 1) },
        ShapeCase { "oneRow", TestImages::screenLike(70001, 1) },
        // A strip holds at least 1 MiB of rows: 262144 rows of 4 bytes.
        ShapeCase { "oneColumnOfThreeStrips", TestImages::screenLike(1, 600000) },
        ShapeCase { "wide16384WithAlpha", TestImages::translucent(16384, 40) },
        ShapeCase { "wide16384", TestImages::screenLike(16384, 70) },
        ShapeCase { "screenOfManyStrips", TestImages::screenLike(1500, 1700) },
        ShapeCase { "alphaOfManyStrips", TestImages::translucent(1000, 900) }),
    [](const auto& instance) { return std::string(instance.param.name); });

// The strips depend on the image alone, so the bytes are the same on a
// machine with one core as on one with many.
TEST(OriginalPng, SameBytesWhateverTheNumberOfThreads)
{
    // 1500 rows of 3601 bytes are over 5 MiB, enough for several strips and so for work to share
    // between threads.
    const QImage source = TestImages::screenLike(1200, 1500);
    QThreadPool* pool = QThreadPool::globalInstance();
    // The global pool belongs to the whole process, so its limit is remembered and put back before
    // the comparison, leaving later tests unaffected.
    const int threads = pool->maxThreadCount();
    const QByteArray parallel = ImageOutputEncoder::encodeImage(source, ImageOutputEncoder::TypeIdentifier::png, {});
    pool->setMaxThreadCount(1);
    const QByteArray single = ImageOutputEncoder::encodeImage(source, ImageOutputEncoder::TypeIdentifier::png, {});
    pool->setMaxThreadCount(threads);
    EXPECT_EQ(parallel, single);
}

TEST(OriginalPng, NullImageIsMissing)
{
    try {
        ImageOutputEncoder::encodeImage(QImage(), ImageOutputEncoder::TypeIdentifier::png, {});
        // Reached only when encodeImage returns normally, so a missing exception fails the test.
        FAIL() << "no error";
    } catch (const ImageOutputEncodingError& error) {
        // Catching the error by hand allows its case and text to be checked, where EXPECT_THROW
        // would check only the type.
        EXPECT_EQ(error.errorCase(), ImageOutputEncodingError::Case::missingImage);
        EXPECT_EQ(error.description(), "Could not read image data");
    }
}
