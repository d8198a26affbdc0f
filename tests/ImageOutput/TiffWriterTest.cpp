/*
 * Encodes images as TIFF and reads them back with Qt's own reader, so that the writer is judged by
 * an independent decoder. The parameterised cases pair an image in some pixel format with the
 * pixels expected back, compared exactly when opaque and within one step a channel when
 * translucent. Further tests cover the stored resolution and the error for a null image.
 */
#include "ImageOutput/ImageOutputEncodingError.h"
#include "ImageOutput/TiffWriter.h"
#include "TestImages.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>

#include <ostream>
#include <string>

namespace {

QImage readTiff(const QByteArray& bytes)
{
    // QBuffer takes a pointer to a byte array it may change, so it gets a copy of the const one. A
    // failed read gives a null image, which the callers' checks on size or resolution catch.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "tiff");
    reader.setAllocationLimit(1024);
    return reader.read();
}

struct TiffCase {
    const char* name;
    QImage image;
    // The pixels, in straight alpha.
    QImage expected;
};

void PrintTo(const TiffCase& c, std::ostream* os)
{
    *os << c.name;
}

class TiffShapes : public ::testing::TestWithParam<TiffCase> { };

// Alpha is 255 throughout, so premultiplying leaves the colours as they were and the case can
// expect an exact match.
QImage premultipliedOpaque(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

TEST_P(TiffShapes, ReadBackExactlyWithQtsReader)
{
    const TiffCase& c = GetParam();
    const QByteArray tiff = TiffWriter::encode(c.image, {});
    // Little-endian TIFF signature. The length is given because the zero byte would otherwise end
    // the literal after three bytes.
    ASSERT_TRUE(tiff.startsWith(QByteArray("II*\0", 4)));
    const QImage read = readTiff(tiff);
    // Must stop the test on a mismatch: the channel comparison below walks both images by the size
    // of the first.
    ASSERT_EQ(read.size(), c.image.size());
    if (c.expected.hasAlphaChannel()) {
        // The reader premultiplies unassociated alpha as it loads, with its
        // own rounding.
        EXPECT_LE(TestImages::maxChannelDifference(read.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                      c.expected.convertToFormat(QImage::Format_ARGB32_Premultiplied)),
            1);
    } else {
        EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), c.expected.convertToFormat(QImage::Format_RGB32));
    }
}

// The grey image is 50 pixels wide because QImage aligns its rows to 4 bytes: each takes 52, and
// the 2 bytes of padding must not turn into pixels.
INSTANTIATE_TEST_SUITE_P(Shapes, TiffShapes,
    ::testing::Values(TiffCase { "onePixel", TestImages::screenLike(1, 1), TestImages::screenLike(1, 1) },
        TiffCase { "screen", TestImages::screenLike(301, 207), TestImages::screenLike(301, 207) },
        // About 1 MiB a strip: three strips, the last one short.
        TiffCase { "manyStrips", TestImages::screenLike(1000, 800), TestImages::screenLike(1000, 800) },
        TiffCase { "oneColumn", TestImages::screenLike(1, 5000), TestImages::screenLike(1, 5000) },
        TiffCase { "rgb888", TestImages::screenLike(64, 48, QImage::Format_RGB888), TestImages::screenLike(64, 48) },
        TiffCase { "opaquePremultiplied", premultipliedOpaque(TestImages::screenLike(64, 48)),
            TestImages::screenLike(64, 48) },
        TiffCase { "straightAlpha", TestImages::translucent(120, 90), TestImages::translucent(120, 90) },
        TiffCase { "grayscale", TestImages::screenLike(50, 40, QImage::Format_Grayscale8),
            TestImages::screenLike(50, 40, QImage::Format_Grayscale8) }),
    [](const auto& instance) { return std::string(instance.param.name); });

TEST(TiffWriter, ResolutionComesFromThePointSizeOrTheImage)
{
    QImage image = TestImages::screenLike(200, 100);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    struct Case {
        QSizeF points;
        int dotsPerMetreX;
        int dotsPerMetreY;
    };
    // 200 pixels over 100 points are 144 dots an inch, or 5669 a metre; over 200 points they are
    // 72, or 2835. A zero width makes both axes fall back to the image's own 3780, even though the
    // height is usable.
    for (const Case& c : { Case { { 100, 50 }, 5669, 5669 }, Case { { 200, 50 }, 2835, 5669 },
             Case { { 0, 50 }, 3780, 3780 }, Case { {}, 3780, 3780 } }) {
        const QImage read = readTiff(TiffWriter::encode(image, c.points));
        EXPECT_NEAR(read.dotsPerMeterX(), c.dotsPerMetreX, 1) << c.points.width() << "x" << c.points.height();
        EXPECT_NEAR(read.dotsPerMeterY(), c.dotsPerMetreY, 1) << c.points.width() << "x" << c.points.height();
    }
}

TEST(TiffWriter, NullImageIsMissing)
{
    try {
        TiffWriter::encode(QImage(), {});
        FAIL() << "no error";
    } catch (const ImageOutputEncodingError& error) {
        EXPECT_EQ(error.errorCase(), ImageOutputEncodingError::Case::missingImage);
    }
}
