/*
 * Sends images through PNG and back, checking that the pixels survive, that the decoded buffer can
 * be converted without a copy, and that truncated data gives no image.
 */
#include "ImageOutput/ImageHelpers.h"
#include "ImageOutput/UntrustedImageInput.h"
#include "TestImages.h"

#include <gtest/gtest.h>

// Large inputs are decoded into a buffer of their own; the image must still
// own it, or the agent's in-place conversion would copy a gigabyte.
TEST(UntrustedImageInput, DecodesExactlyIntoAnImageThatConvertsInPlace)
{
    struct Case {
        const char* name;
        QImage source;
    };
    const Case cases[] = {
        { "small opaque", TestImages::screenLike(64, 48) },
        { "large opaque", TestImages::screenLike(2048, 1100) },
        { "large with alpha", TestImages::translucent(2048, 1100) },
    };
    for (const Case& c : cases) {
        const auto png = ImageHelpers::pngDataPreservingBacking(PointImage(c.source, QSizeF(c.source.size())));
        ASSERT_TRUE(png) << c.name;
        auto decoded = UntrustedImageInput::decodeImage(*png);
        ASSERT_TRUE(decoded) << c.name;
        EXPECT_EQ(decoded->pointSize, QSizeF(c.source.size())) << c.name;
        EXPECT_EQ(decoded->pixels.convertToFormat(c.source.format()), c.source) << c.name;
        // Moved out so that no second QImage shares the buffer; a shared one would have to be
        // copied before the conversion, and the address would change.
        QImage pixels = std::move(decoded->pixels);
        const uchar* before = pixels.constBits();
        pixels.convertTo(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(pixels.constBits(), before) << c.name;

        // Half a file must yield nothing at all, not an image with its lower part missing.
        EXPECT_FALSE(UntrustedImageInput::decodeImage(png->left(png->size() / 2))) << c.name << " cut in half";
    }
}
