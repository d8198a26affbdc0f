#include "ImageOutput/ScaledImageReader.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QTransform>

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int limitMB = 256;
const QColor left(255, 140, 0);
const QColor right(30, 60, 200);

struct PngKind {
    const char* name;
    int colorType;
    int bitDepth;
    bool interlaced;
};

void appendToBuffer(png_structp png, png_bytep data, size_t length)
{
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

void flushNothing(png_structp) { }

// A picture of two halves, the left one `left` and the right one `right`,
// written by libpng as the kind says: a palette of those two colours, or
// greys for the grey kinds (black left, white right).
QByteArray twoHalvesPng(const PngKind& kind, int width, int height)
{
    const bool palette = kind.colorType == PNG_COLOR_TYPE_PALETTE;
    // One byte a pixel; libpng packs them to the bit depth.
    const png_byte high = png_byte(palette ? 1 : (1 << kind.bitDepth) - 1);
    std::vector<png_byte> pixels(size_t(width) * size_t(height));
    std::vector<png_bytep> rows;
    for (int y = 0; y < height; ++y) {
        png_bytep row = pixels.data() + size_t(y) * size_t(width);
        std::fill(row + width / 2, row + width, high);
        rows.push_back(row);
    }
    png_color colours[] = { { png_byte(left.red()), png_byte(left.green()), png_byte(left.blue()) },
        { png_byte(right.red()), png_byte(right.green()), png_byte(right.blue()) } };
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, &appendToBuffer, &flushNothing);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), kind.bitDepth, kind.colorType,
        kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    if (palette) {
        png_set_PLTE(png, info, colours, 2);
    }
    png_write_info(png, info);
    png_set_packing(png);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

ScaledImageReader::Result read(QByteArray bytes, QSize maxPixels, int allocationLimitMB = limitMB)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return ScaledImageReader::read(buffer, maxPixels, allocationLimitMB);
}

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
        && std::abs(a.blue() - b.blue()) <= 2;
}

} // namespace

// Palette and grey PNGs of every depth, interlaced or not, strongly reduced:
// each half keeps its colour (Qt's own scaled read turns a 1-bit picture into
// black-and-white noise).
TEST(ScaledImageReader, EveryKindOfPngKeepsItsColoursWhenShrunk)
{
    const PngKind kinds[] = {
        { "1-bit palette", PNG_COLOR_TYPE_PALETTE, 1, false },
        { "2-bit palette", PNG_COLOR_TYPE_PALETTE, 2, false },
        { "4-bit palette", PNG_COLOR_TYPE_PALETTE, 4, false },
        { "8-bit palette", PNG_COLOR_TYPE_PALETTE, 8, false },
        { "1-bit grey", PNG_COLOR_TYPE_GRAY, 1, false },
        { "1-bit palette, interlaced", PNG_COLOR_TYPE_PALETTE, 1, true },
        { "1-bit grey, interlaced", PNG_COLOR_TYPE_GRAY, 1, true },
    };
    for (const PngKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const QByteArray png = twoHalvesPng(kind, 2400, 1200);
        ASSERT_FALSE(png.isEmpty());
        const ScaledImageReader::Result result = read(png, QSize(96, 96));
        EXPECT_EQ(result.pixelSize, QSize(2400, 1200));
        ASSERT_EQ(result.image.size(), QSize(96, 48));
        const bool grey = kind.colorType == PNG_COLOR_TYPE_GRAY;
        const QColor wantLeft = grey ? QColor(Qt::black) : left;
        const QColor wantRight = grey ? QColor(Qt::white) : right;
        for (const int y : { 0, 24, 47 }) {
            for (const int x : { 0, 20, 44 }) {
                EXPECT_TRUE(near(result.image.pixelColor(x, y), wantLeft))
                    << x << "," << y << ": " << result.image.pixelColor(x, y).name().toStdString();
                EXPECT_TRUE(near(result.image.pixelColor(95 - x, y), wantRight))
                    << 95 - x << "," << y << ": " << result.image.pixelColor(95 - x, y).name().toStdString();
            }
        }
    }
}

// A 1-bit picture Qt reads whole is scaled through a full-colour copy: one
// whose copy would pass the limit gives nothing rather than that copy.
TEST(ScaledImageReader, AWholeReadOnlyWithinTheLimit)
{
    const QByteArray png = twoHalvesPng({ "1-bit palette, interlaced", PNG_COLOR_TYPE_PALETTE, 1, true }, 2400, 1200);
    // 2400 x 1200 x 4 bytes is 11 MB.
    const ScaledImageReader::Result refused = read(png, QSize(96, 96), 10);
    EXPECT_TRUE(refused.image.isNull());
    EXPECT_EQ(refused.pixelSize, QSize(2400, 1200));
    EXPECT_EQ(read(png, QSize(96, 96), 12).image.size(), QSize(96, 48));
}

// Other formats through QImageReader: reduced, upright, the size told;
// pictures within the bound, and an empty bound, read whole.
TEST(ScaledImageReader, OtherFormatsAreReducedUprightAndSmallOnesKeptWhole)
{
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(left);
    QByteArray jpeg;
    QBuffer out(&jpeg);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "jpeg");
    // Stored on its side with the orientation that turns it back.
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(picture.transformed(QTransform().rotate(-90))));
    out.close();

    const ScaledImageReader::Result reduced = read(jpeg, QSize(96, 96));
    EXPECT_EQ(reduced.pixelSize, QSize(400, 200));
    EXPECT_EQ(reduced.image.size(), QSize(96, 48));
    EXPECT_TRUE(std::abs(reduced.image.pixelColor(48, 24).red() - left.red()) <= 8);

    EXPECT_EQ(read(jpeg, QSize(1000, 1000)).image.size(), QSize(400, 200));
    EXPECT_EQ(read(jpeg, QSize()).image.size(), QSize(400, 200));
    const PngKind palette { "1-bit palette", PNG_COLOR_TYPE_PALETTE, 1, false };
    EXPECT_EQ(read(twoHalvesPng(palette, 60, 30), QSize(96, 96)).image.size(), QSize(60, 30));
    EXPECT_EQ(read(twoHalvesPng(palette, 60, 30), QSize()).image.size(), QSize(60, 30));

    const ScaledImageReader::Result nothing = read(QByteArray("no picture at all"), QSize(96, 96));
    EXPECT_TRUE(nothing.image.isNull());
    EXPECT_FALSE(nothing.pixelSize.isValid());
}

TEST(ScaledImageReader, FittedPixelsKeepTheAspectAndNeverEnlarge)
{
    const struct {
        QSize picture;
        QSize bound;
        QSize fitted;
    } cases[] = {
        { { 2400, 1200 }, { 96, 96 }, { 96, 48 } },
        { { 1200, 2400 }, { 96, 96 }, { 48, 96 } },
        { { 60, 30 }, { 96, 96 }, { 60, 30 } },
        { { 10000, 1 }, { 96, 96 }, { 96, 1 } },
        { { 400, 200 }, {}, { 400, 200 } },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScaledImageReader::fittedPixels(c.picture, c.bound), c.fitted)
            << c.picture.width() << "x" << c.picture.height();
    }
}
