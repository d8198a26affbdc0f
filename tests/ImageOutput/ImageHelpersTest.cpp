/*
 * Exercises choosing the largest of several images, writing a PNG that carries a point size,
 * keeping pixels and points together, and reading image bytes back. PNG results are taken apart
 * with PngInspection, which parses chunks and decodes through libpng, so the helpers are not
 * judged by their own reader. Most pictures come from TestImages; the last test assembles a PNG
 * chunk by chunk instead.
 */
#include "ImageOutput/CompressedPng.h"
#include "ImageOutput/ImageHelpers.h"
#include "PngInspection.h"
#include "TestImages.h"

#include <gtest/gtest.h>

TEST(ImageHelpers, HighestResolutionRepresentation)
{
    auto sized = [](int w, int h, QRgb fill) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(fill);
        return image;
    };
    // `expected` is an index into `reps`, or nothing when no image should be found.
    struct Case {
        const char* name;
        std::vector<QImage> reps;
        std::optional<int> expected;
    };
    // The fills differ so that a wrong pick shows in the comparison. Both images of the tie hold
    // 20000 pixels, so only their order decides.
    const std::vector<Case> cases {
        { "largest", { sized(100, 100, 1), sized(200, 200, 2) }, 1 },
        { "tieKeepsFirst", { sized(200, 100, 1), sized(100, 200, 2) }, 0 },
        { "skipsEmpty", { QImage(), sized(1, 1, 3) }, 1 },
        { "none", { QImage() }, std::nullopt },
    };
    for (const Case& c : cases) {
        const std::optional<QImage> found = ImageHelpers::highestResolutionBitmapRep(c.reps);
        // Must stop here on a mismatch, because `c.expected` is dereferenced below whenever
        // something was found.
        ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.name;
        if (found) {
            EXPECT_EQ(*found, c.reps[size_t(*c.expected)]) << c.name;
        }
    }
}

TEST(ImageHelpers, PngKeepsThePointSizeAndEveryPixel)
{
    const QImage pixels = TestImages::screenLike(2000, 1000);
    // 2000 pixels over 1000 points is 144 DPI, and 144 / 0.0254 gives 5669 pixels per metre.
    const auto png = ImageHelpers::pngDataPreservingBacking(PointImage(pixels, QSizeF(1000, 500)));
    ASSERT_TRUE(png);
    const auto parsed = PngInspection::chunks(*png);
    ASSERT_TRUE(parsed);
    const auto phys = PngInspection::physicalSize(*parsed);
    ASSERT_TRUE(phys);
    EXPECT_EQ(phys->x, 5669u);
    EXPECT_EQ(phys->y, 5669u);
    // libpng's result is RGBA, and QImages of different formats never compare equal, hence the
    // conversion.
    EXPECT_EQ(PngInspection::decodeWithLibpng(*png).convertToFormat(QImage::Format_RGB32), pixels);

    // A zero width leaves no scale to record, so the PNG is still written but has no pHYs chunk.
    const auto noSize = ImageHelpers::pngDataPreservingBacking(PointImage(pixels, QSizeF(0, 500)));
    ASSERT_TRUE(noSize);
    EXPECT_FALSE(PngInspection::physicalSize(*PngInspection::chunks(*noSize)));

    EXPECT_FALSE(ImageHelpers::pngDataPreservingBacking(PointImage()));
}

TEST(ImageHelpers, BitmapRepresentationKeepsPixelsAndPoints)
{
    const QImage pixels = TestImages::screenLike(40, 20);
    const auto rep = ImageHelpers::bitmapImageRepPreservingBacking(PointImage(pixels, QSizeF(20, 10)));
    ASSERT_TRUE(rep);
    EXPECT_EQ(rep->pixels, pixels);
    EXPECT_EQ(rep->pointSize, QSizeF(20, 10));
    EXPECT_FALSE(ImageHelpers::bitmapImageRepPreservingBacking(PointImage()));
}

TEST(ImageHelpers, DecodingGivesOnePointPerPixel)
{
    const QImage pixels = TestImages::screenLike(400, 300);
    const auto png = ImageHelpers::pngDataPreservingBacking(PointImage(pixels, QSizeF(200, 150))); // 144 DPI
    ASSERT_TRUE(png);
    const auto image = ImageHelpers::imagePreservingPixelDimensions(*png);
    ASSERT_TRUE(image);
    // The recorded 144 DPI is not applied on reading: the points equal the pixels, not the 200 x
    // 150 that went in.
    EXPECT_EQ(image->pointSize, QSizeF(400, 300));
    EXPECT_EQ(image->pixels.devicePixelRatio(), 1.0);
    EXPECT_EQ(image->pixels.convertToFormat(QImage::Format_RGB32), pixels);

    EXPECT_FALSE(ImageHelpers::imagePreservingPixelDimensions(QByteArray("not an image at all")));
    EXPECT_FALSE(ImageHelpers::imagePreservingPixelDimensions(QByteArray()));
}

// A header that claims more pixels than the allocation limit allows is
// refused without allocating them.
TEST(ImageHelpers, HugeDeclaredImageIsRefused)
{
    QByteArray png(reinterpret_cast<const char*>(CompressedPng::pngSignature.data()), 8);
    // The bytes left at zero are the compression, filter and interlace methods.
    uint8_t header[13] = {};
    CompressedPng::putBigEndian32(60000, header);
    CompressedPng::putBigEndian32(60000, header + 4);
    // Bit depth 8 with colour type 6 means four bytes per pixel, so 60000 x 60000 declares 14.4
    // billion bytes.
    header[8] = 8;
    header[9] = 6;
    CompressedPng::appendPNGChunk("IHDR", header, png);
    CompressedPng::appendPNGChunk("IEND", {}, png);
    EXPECT_FALSE(ImageHelpers::imagePreservingPixelDimensions(png));
}
