/*
 * Checks the compressed PNG output from two sides. End-to-end tests encode a QImage through
 * ImageOutputEncoder, split the result into chunks and decode it again with libpng, so palette,
 * raw rows and pixels can be compared with the source. Opaque sources must come back as indexed
 * PNGs, while a source with any alpha below 255 must come back as RGBA, byte for byte the smallest
 * of several candidates. The remaining tests call the CompressedPng functions directly with inputs
 * small enough to work out by hand, including sizes that must be refused.
 */
#include "ImageOutput/CompressedPng.h"
#include "ImageOutput/ImageOutputEncoder.h"
#include "PngInspection.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>

using namespace PngInspection;

namespace {

// Leaving out points passes a default QSizeF, which Qt treats as an invalid size, so such callers
// give no physical size.
QByteArray compressed(const QImage& image, QSizeF points = {})
{
    return ImageOutputEncoder::encode(ImageOutputSource { image, points }, ScreenshotImageQuality::compressed).data;
}

// The fields are int so that qRed() and its siblings can initialise them in braces without a
// narrowing error.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::vector<Rgb> paletteOf(const std::vector<Chunk>& chunks)
{
    std::vector<Rgb> palette;
    for (const Chunk& c : chunks) {
        if (c.type == "PLTE") {
            // Stops before an incomplete triple: a 7-byte payload gives two entries and its last
            // byte is ignored.
            for (qsizetype i = 0; i + 2 < c.payload.size(); i += 3) {
                // The cast matters where char is signed: byte 0xC8 must read as 200, not -56.
                palette.push_back({ uint8_t(c.payload[i]), uint8_t(c.payload[i + 1]), uint8_t(c.payload[i + 2]) });
            }
        }
    }
    return palette;
}

// Keeps the top five bits of each channel, with red as the most significant part. For example
// (200, 100, 50) gives 25, 12 and 6, so the key is 25 * 1024 + 12 * 32 + 6 = 25990. Sorting by key
// therefore sorts by red, then green, then blue.
int cellKey(QRgb c)
{
    return ((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3);
}

// If nothing is thrown, this records a failure and returns missingImage, which also differs from
// the encodingFailed its callers expect. Exceptions of other types pass through to the test
// framework.
ImageOutputEncodingError::Case errorOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const ImageOutputEncodingError& error) {
        return error.errorCase();
    }
    ADD_FAILURE() << "no error thrown";
    return ImageOutputEncodingError::Case::missingImage;
}

} // namespace

TEST(CompressedPng, OpaqueImageIsAnIndexedPngWithNothingElse)
{
    const QImage source = TestImages::screenLike(203, 151);
    const QByteArray png = compressed(source, QSizeF(101.5, 75.5));
    const auto parsed = chunks(png);
    ASSERT_TRUE(parsed);
    // The exact list also proves that no pHYs chunk is written, although a point size was passed
    // in.
    EXPECT_EQ(chunkTypes(*parsed), (std::vector<QByteArray> { "IHDR", "PLTE", "IDAT", "IEND" }));
    const auto ihdr = header(*parsed);
    EXPECT_EQ(ihdr->width, 203u);
    EXPECT_EQ(ihdr->height, 151u);
    EXPECT_EQ(ihdr->bitDepth, 8);
    EXPECT_EQ(ihdr->colorType, 3);
    EXPECT_EQ(ihdr->compression + ihdr->filter + ihdr->interlace, 0);
    EXPECT_EQ((*parsed)[3].payload.size(), 0);

    const std::vector<Rgb> palette = paletteOf(*parsed);
    EXPECT_GE(palette.size(), 2u);
    EXPECT_LE(palette.size(), 104u);

    // Filter byte None on every row.
    const auto data = inflatedImageData(*parsed);
    ASSERT_TRUE(data);
    // Each row is one filter byte plus 203 one-byte indices, hence 204. The size has to be
    // asserted before the loops below index into the data.
    ASSERT_EQ(data->size(), qsizetype(204 * 151));
    for (int y = 0; y < 151; ++y) {
        EXPECT_EQ(data->at(y * 204), 0) << "row " << y;
    }

    // Each pixel is the palette colour nearest to the centre of its source
    // pixel's 15-bit cell (earliest on a tie).
    const QImage decoded = decodeWithLibpng(png);
    ASSERT_FALSE(decoded.isNull());
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgb s = source.pixel(x, y);
            // The lookup goes by cell, not by exact colour: reds 200 and 207 share bin 25, so with
            // equal green and blue bins both pixels must get the same index.
            const int key = cellKey(s);
            // Multiplying a bin by 8 gives its lowest channel value, and adding 4 moves to the
            // middle: bin 25 covers 200 to 207 and has centre 204.
            const int cr = ((key >> 10) & 31) * 8 + 4, cg = ((key >> 5) & 31) * 8 + 4, cb = (key & 31) * 8 + 4;
            size_t nearest = 0;
            int best = std::numeric_limits<int>::max();
            for (size_t i = 0; i < palette.size(); ++i) {
                const int d = (palette[i].r - cr) * (palette[i].r - cr) + (palette[i].g - cg) * (palette[i].g - cg)
                    + (palette[i].b - cb) * (palette[i].b - cb);
                // The strict comparison keeps the lowest index when two entries are equally far
                // away.
                if (d < best) {
                    best = d;
                    nearest = i;
                }
            }
            const uchar* px = decoded.constScanLine(y) + x * 4;
            ASSERT_EQ((Rgb { px[0], px[1], px[2] }), palette[nearest]) << x << "," << y;
            ASSERT_EQ(px[3], 255);
            // The extra 1 skips the row's filter byte. Comparing the index as well catches a wrong
            // choice between two entries of equal colour, which the decoded pixel can't show.
            ASSERT_EQ(uint8_t(data->at(y * 204 + 1 + x)), nearest);
        }
    }
}

TEST(CompressedPng, FlatColourGivesOneEntryAndZeroIndices)
{
    QImage source(64, 48, QImage::Format_RGB32);
    source.fill(qRgb(200, 100, 50));
    const QByteArray png = compressed(source);
    const auto parsed = chunks(png);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(chunkTypes(*parsed), (std::vector<QByteArray> { "IHDR", "PLTE", "IDAT", "IEND" }));
    // The entry is the exact source colour 200, 100, 50. The centre of its cell would be 204, 100,
    // 52, so this tells the mean from the centre.
    EXPECT_EQ((*parsed)[1].payload, QByteArray("\xC8\x64\x32", 3));
    const auto data = inflatedImageData(*parsed);
    ASSERT_TRUE(data);
    EXPECT_EQ(*data, QByteArray(65 * 48, '\0'));
    const QImage decoded = decodeWithLibpng(png);
    // QImage equality also compares the format, so the decoded image is converted first.
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), source);
}

// Up to 104 occupied cells: one entry per cell (its mean), in ascending
// cell order, no refinement. Colours near their cell centre come back exactly.
TEST(CompressedPng, FewCellsKeepOneEntryPerCellInCellOrder)
{
    QImage source(90, 40, QImage::Format_RGB32);
    std::map<int, QRgb> byCell;
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const int i = (x / 10) * 11 + (y / 10) * 3; // 36 colours, different areas
            // Each channel depends only on i modulo 32, so at most 32 cells are filled, well below
            // 104. With i = 1 the colour is (60, 107, 44). Green sits one below its cell centre,
            // so an encoder that stored centres instead of means would fail.
            const QRgb c = qRgb(((i * 7) % 32) * 8 + 4, ((i * 13) % 32) * 8 + 3, ((i * 5) % 32) * 8 + 4);
            source.setPixel(x, y, c);
            // A cell only ever receives one colour here, so that colour is also the cell's mean.
            // The map iterates by ascending key, which is the palette order expected below.
            byCell[cellKey(c)] = c;
        }
    }
    const QByteArray png = compressed(source);
    const auto parsed = chunks(png);
    ASSERT_TRUE(parsed);
    std::vector<Rgb> expected;
    for (const auto& [key, c] : byCell) {
        expected.push_back({ qRed(c), qGreen(c), qBlue(c) });
    }
    EXPECT_EQ(paletteOf(*parsed), expected);
    EXPECT_EQ(decodeWithLibpng(png).convertToFormat(QImage::Format_RGB32), source);
}

TEST(CompressedPng, ManyCellsAreCutToAtMost104)
{
    QImage source(256, 128, QImage::Format_RGB32);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 256; ++x) {
            // Red and green alone already reach 32 x 32 = 1024 different cells, far more than the
            // palette can hold, so the reduction has to run.
            source.setPixel(x, y, qRgb(x, y * 2, (x + y) & 0xFF));
        }
    }
    const QByteArray png = compressed(source);
    const auto parsed = chunks(png);
    ASSERT_TRUE(parsed);
    const size_t entries = paletteOf(*parsed).size();
    // The lower bound catches a reduction that stops early and wastes much of the palette.
    EXPECT_GT(entries, 64u);
    EXPECT_LE(entries, 104u);
    // A smooth gradient stays close to its source.
    const QImage decoded = decodeWithLibpng(png);
    double error = 0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 256; ++x) {
            const uchar* px = decoded.constScanLine(y) + x * 4;
            const QRgb s = source.pixel(x, y);
            error += std::abs(px[0] - qRed(s)) + std::abs(px[1] - qGreen(s)) + std::abs(px[2] - qBlue(s));
        }
    }
    // The sum is averaged over all 98304 channel values, so single pixels may be further off than
    // 12.
    EXPECT_LT(error / (256 * 128 * 3), 12.0);
}

// Median cut by hand. Three red cells (bins 0, 16, 31); limit 2.
TEST(CompressedPng, MedianCutSplitsOrdersAndRefines)
{
    struct Case {
        const char* name;
        std::array<uint64_t, 3> counts;
        std::vector<CompressedPng::PaletteColor> expected;
    };
    const std::vector<Case> cases {
        // Half of 12 is reached at the first cell: {A} | {B, C}; A's box is larger.
        { "earlyCut", { 10, 1, 1 }, { { 4, 0, 0 }, { 192, 0, 0 } } },
        // The walk reaches the last cell before half of 12: cut at 3 / 2 = 1;
        // {B, C} holds more pixels and comes first.
        { "lastCellCut", { 1, 1, 10 }, { { 241, 0, 0 }, { 4, 0, 0 } } },
    };
    for (const Case& c : cases) {
        // Each entry holds three bin numbers, a pixel count and three channel sums. The red sums
        // use the bin centres 4, 132 and 252. In earlyCut, B and C average (132 + 252) / 2 = 192;
        // in lastCellCut they give (132 + 2520) / 11, about 241. Refinement leaves both results
        // alone, because 132 is nearer to 192 or 241 than to 4.
        std::vector<CompressedPng::HistogramColor> histogram {
            { 0, 0, 0, c.counts[0], 4 * c.counts[0], 0, 0 },
            { 16, 0, 0, c.counts[1], 132 * c.counts[1], 0, 0 },
            { 31, 0, 0, c.counts[2], 252 * c.counts[2], 0, 0 },
        };
        EXPECT_EQ(CompressedPng::paletteColors(histogram, 2), c.expected) << c.name;
    }
}

// Means are weighted by pixel count: the first colour becomes (20 + 80) / 4 = 25. The last
// argument is the number of passes, and zero passes must return the starting palette unchanged.
TEST(CompressedPng, RefinementMovesColoursToTheirMembers)
{
    std::vector<CompressedPng::HistogramColor> histogram {
        { 0, 0, 0, 2, 2 * 10, 0, 0 },
        { 4, 0, 0, 2, 2 * 40, 0, 0 },
        { 31, 0, 0, 1, 250, 0, 0 },
    };
    const std::vector<CompressedPng::PaletteColor> start { { 0, 0, 0 }, { 200, 0, 0 } };
    // 10 and 40 go to the first colour, 250 to the second.
    EXPECT_EQ(CompressedPng::refinedPalette(start, histogram, 1),
        (std::vector<CompressedPng::PaletteColor> { { 25, 0, 0 }, { 250, 0, 0 } }));
    EXPECT_EQ(CompressedPng::refinedPalette(start, histogram, 0), start);
}

TEST(CompressedPng, PosterisingRoundsToTheStepAndKeepsPremultiplication)
{
    struct Case {
        int step;
        uint8_t in;
        uint8_t out;
    };
    // Halves round up, so with step 6 a 3 becomes 6 and 249 becomes 252. 255 would round to 258
    // and is held at 255. Steps 1 and 99 are not applied literally, as they would give 3 and 0;
    // the expected 4 and 32 are what steps 2 and 32 produce.
    const std::vector<Case> cases { { 6, 2, 0 }, { 6, 3, 6 }, { 6, 248, 246 }, { 6, 249, 252 }, { 6, 254, 252 },
        { 6, 0, 0 }, { 6, 255, 255 }, { 10, 254, 250 }, { 10, 4, 0 }, { 10, 5, 10 }, { 1, 3, 4 }, { 99, 20, 32 } };
    for (const Case& c : cases) {
        std::vector<uint8_t> px { c.in, c.in, c.in, 255 };
        CompressedPng::quantizeRGBA(px, c.step);
        EXPECT_EQ(px, (std::vector<uint8_t> { c.out, c.out, c.out, 255 })) << c.step << " " << int(c.in);
    }
    // Transparent pixels become all zero; translucent ones stay premultiplied.
    std::vector<uint8_t> px { 17, 200, 3, 0, 99, 40, 0, 100 };
    CompressedPng::quantizeRGBA(px, 6);
    // In the second pixel 99 rounds to 102 but is capped at its alpha of 100, since a
    // premultiplied channel may not exceed alpha. 40 becomes 42, and alpha itself is not rounded.
    EXPECT_EQ(px, (std::vector<uint8_t> { 0, 0, 0, 0, 100, 42, 0, 100 }));
}

TEST(CompressedPng, TranslucentImagePicksTheSmallestCandidate)
{
    // Faint noise over a gradient: posterising shrinks it. The result is an
    // RGBA PNG with the DPI.
    QImage noisy(120, 80, QImage::Format_ARGB32);
    uint32_t seed = 5;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 120; ++x) {
            const uint32_t r = TestImages::nextRandom(seed);
            noisy.setPixel(x, y, qRgba(x + int(r & 7), y * 2 + int((r >> 3) & 7), 90, x < 10 ? 128 : 255));
        }
    }
    noisy.setPixel(0, 0, qRgba(0, 0, 0, 0));
    const QByteArray png = compressed(noisy, QSizeF(60, 40));
    const auto parsed = chunks(png);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(header(*parsed)->colorType, 6);
    const auto phys = physicalSize(*parsed);
    ASSERT_TRUE(phys);
    // 120 pixels over 60 points is 144 pixels per inch, and 144 / 0.0254 is about 5669 pixels per
    // metre.
    EXPECT_EQ(phys->x, 5669u);

    const QImage premultiplied = noisy.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    std::vector<QByteArray> candidates { ImageOutputEncoder::encodeImage(
        noisy, ImageOutputEncoder::TypeIdentifier::png, QSizeF(60, 40)) };
    for (int step : { 6, 10 }) {
        // Works on a fresh copy for each step, so step 10 starts from the original pixels and not
        // from the result of step 6.
        std::vector<uint8_t> bytes(premultiplied.constBits(), premultiplied.constBits() + premultiplied.sizeInBytes());
        CompressedPng::quantizeRGBA(bytes, step);
        // This QImage only borrows the buffer, so bytes must stay alive until encodeImage returns.
        // The stride of 480 is 120 pixels of 4 bytes, without padding.
        const QImage q(bytes.data(), 120, 80, 480, QImage::Format_RGBA8888_Premultiplied);
        candidates.push_back(
            ImageOutputEncoder::encodeImage(q, ImageOutputEncoder::TypeIdentifier::png, QSizeF(60, 40)));
    }
    // min_element returns the first of equal sizes, so on a tie the lossless PNG wins, then step
    // 6.
    const auto smallest = std::min_element(candidates.begin(), candidates.end(),
        [](const QByteArray& a, const QByteArray& b) { return a.size() < b.size(); });
    // Makes sure a posterised candidate really won; otherwise the comparison below would only
    // cover the lossless case.
    EXPECT_LT(smallest->size(), candidates[0].size());
    EXPECT_EQ(png, *smallest);

    // The transparent pixel is all zero.
    const QImage decoded = decodeWithLibpng(png);
    EXPECT_EQ(decoded.pixel(0, 0), 0u);
}

TEST(CompressedPng, PosterisingThatCannotShrinkKeepsTheLosslessPng)
{
    // Only 0 and 255 channels and one transparent pixel (alpha 254 elsewhere
    // would be premultiplied): posterising changes nothing, so the untouched
    // PNG wins the tie and comes back pixel for pixel.
    QImage source(50, 30, QImage::Format_ARGB32);
    uint32_t seed = 3;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 50; ++x) {
            const uint32_t r = TestImages::nextRandom(seed);
            source.setPixel(x, y, qRgba((r & 1) * 255, (r & 2) ? 255 : 0, (r & 4) ? 255 : 0, 255));
        }
    }
    // Without this pixel the image would be fully opaque and take the indexed path instead.
    source.setPixel(7, 7, qRgba(0, 0, 0, 0));
    const QByteArray png = compressed(source);
    EXPECT_EQ(png, ImageOutputEncoder::encodeImage(source, ImageOutputEncoder::TypeIdentifier::png, {}));
    EXPECT_EQ(decodeWithLibpng(png), source.convertToFormat(QImage::Format_RGBA8888));
}

TEST(CompressedPng, OnePixelBelowOpaqueTakesTheAlphaPath)
{
    QImage source = TestImages::screenLike(40, 20, QImage::Format_ARGB32);
    // A single alpha of 254 is enough to leave the indexed path; there is no tolerance for nearly
    // opaque pixels.
    source.setPixel(3, 3, qRgba(254, 254, 254, 254));
    const QByteArray png = compressed(source, QSizeF(20, 10));
    const auto parsed = chunks(png);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(header(*parsed)->colorType, 6);
    EXPECT_TRUE(physicalSize(*parsed));
    const std::vector<QByteArray> types = chunkTypes(*parsed);
    EXPECT_EQ(std::count(types.begin(), types.end(), QByteArray("PLTE")), 0);
}

// Sizes are checked in 64 bits before anything is allocated.
TEST(CompressedPng, ImpossibleSizesFailInsteadOfOverflowing)
{
    using Case = ImageOutputEncodingError::Case;
    // A valid palette, so that the refusals in the loop below come from the dimensions or the
    // index data.
    const std::vector<CompressedPng::PaletteColor> palette { { 1, 2, 3 } };
    const std::vector<uint8_t> none;
    struct Dimensions {
        uint64_t width;
        uint64_t height;
    };
    const std::vector<Dimensions> cases {
        { uint64_t(1) << 32, 1 }, // not representable in IHDR
        { uint64_t(1) << 31, 1 }, // above the PNG maximum
        { 0x7FFFFFFF, 0x7FFFFFFF }, // legal header, 2^62 pixels, no such index data
        { std::numeric_limits<uint64_t>::max(), 2 },
        { 0, 5 },
    };
    for (const Dimensions& d : cases) {
        EXPECT_EQ(
            errorOf([&] { CompressedPng::indexedPNGData(d.width, d.height, none, palette); }), Case::encodingFailed)
            << d.width << "x" << d.height;
        // Zero width is left out here because 0 x 5 needs no indices, which is just what the empty
        // buffer holds; only indexedPNGData is expected to refuse it.
        if (d.width > 0) {
            EXPECT_EQ(
                errorOf([&] { CompressedPng::filteredIndexedRows(none, d.width, d.height); }), Case::encodingFailed)
                << d.width << "x" << d.height;
        }
    }
    // width + 1 wraps to 0 in 64 bits.
    EXPECT_EQ(errorOf([&] { CompressedPng::filteredIndexedRows(none, std::numeric_limits<uint64_t>::max(), 1); }),
        Case::encodingFailed);
    // 2^31 * 2^31 * 4 is 2^64, one more than 64 bits can hold, so no value comes back. The next
    // line's 2^62 * 4 / 4 style neighbour, 2^30 * 2^30 * 4 = 2^62, still fits.
    EXPECT_FALSE(CompressedPng::checkedProduct(uint64_t(1) << 31, uint64_t(1) << 31, 4));
    EXPECT_EQ(CompressedPng::checkedProduct(uint64_t(1) << 30, uint64_t(1) << 30, 4), uint64_t(1) << 62);
    // Index data that does not match the dimensions is refused too.
    const std::vector<uint8_t> three { 0, 0, 0 };
    EXPECT_EQ(errorOf([&] { CompressedPng::indexedPNGData(2, 2, three, palette); }), Case::encodingFailed);
    // Three indices do match 3 x 1, so the empty palette is the only reason left to refuse.
    EXPECT_EQ(errorOf([&] { CompressedPng::indexedPNGData(3, 1, three, {}); }), Case::encodingFailed);
}

TEST(CompressedPng, ChunkCrcIsThePngCrc)
{
    // The IEND chunk's CRC is fixed by the PNG standard.
    EXPECT_EQ(CompressedPng::crc32Value("IEND", {}), 0xAE426082u);
}
