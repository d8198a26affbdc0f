/*
 * Checks reading a PNG file directly into a smaller image that fits a given box. The tests save
 * pictures with Qt into a temporary directory, read them back through `readScaled`, and compare
 * the outcome with Qt's reading of the same file or with an average known beforehand. They cover
 * pixel formats, averaging, sizes that must not grow, and inputs that must give a null image.
 */
#include "ImageOutput/PngScaledReader.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr int limitMB = 256;

// A file that cannot be opened and one the reader rejects both end as a null image, so the tests
// need only one check.
QImage readScaled(const QString& path, QSize maxPixels, int allocationLimitMB = limitMB)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return PngScaledReader::read(file, maxPixels, allocationLimitMB).image;
}

// Four quadrants, each a flat colour, 400 x 200.
QImage quadrants(QImage::Format format)
{
    QImage image(400, 200, QImage::Format_ARGB32);
    const QColor colours[] = { QColor(255, 0, 0), QColor(0, 200, 0), QColor(0, 0, 255, 128), QColor(40, 80, 120) };
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 400; ++x) {
            // The lower half adds 2 and the right half adds 1: pixel (250, 150) takes entry 3. The
            // half-transparent blue is at the bottom left.
            image.setPixelColor(x, y, colours[(y >= 100 ? 2 : 0) + (x >= 200 ? 1 : 0)]);
        }
    }
    // Threshold dithering keeps each quadrant one flat colour. Dithering that spreads the error
    // would mix palette entries and upset the comparison by single pixels.
    return format == QImage::Format_Indexed8 ? image.convertToFormat(format, Qt::ThresholdDither)
                                             : image.convertToFormat(format);
}

} // namespace

TEST(PngScaledReaderTest, EveryKindOfPngComesOutAsQtReadsIt)
{
    QTemporaryDir dir;
    const QImage::Format formats[] = { QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_Grayscale8,
        QImage::Format_Grayscale16, QImage::Format_Indexed8, QImage::Format_RGBA64 };
    for (const QImage::Format format : formats) {
        const QString path = dir.filePath(QStringLiteral("kind-%1.png").arg(int(format)));
        ASSERT_TRUE(quadrants(format).save(path)) << format;
        // Read back from the file, so that whatever the format lost on saving is in the expected
        // image too.
        const QImage expected = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage scaled = readScaled(path, QSize(100, 100));
        // The width decides: 400 to 100 is a factor of 4, which turns the height of 200 into 50.
        ASSERT_EQ(scaled.size(), QSize(100, 50)) << format;
        // Flat areas average to their own colour.
        for (const QPoint at : { QPoint(25, 12), QPoint(75, 12), QPoint(25, 37), QPoint(75, 37) }) {
            // Multiplying by 4 maps back to the source: (25, 12) becomes (100, 48), near the
            // middle of its quadrant and far from colours that would blend in.
            const QRgb want = expected.pixel(at * 4);
            const QRgb got = scaled.pixel(at);
            EXPECT_NEAR(qRed(got), qRed(want), 1) << format << " at " << at.x() << "," << at.y();
            EXPECT_NEAR(qGreen(got), qGreen(want), 1) << format;
            EXPECT_NEAR(qBlue(got), qBlue(want), 1) << format;
            EXPECT_NEAR(qAlpha(got), qAlpha(want), 1) << format;
        }
    }
}

TEST(PngScaledReaderTest, PixelsOfABoxAreAveraged)
{
    QTemporaryDir dir;
    // Black and white columns and rows: each 2 x 2 box holds two of each.
    QImage stripes(300, 120, QImage::Format_RGB32);
    for (int y = 0; y < stripes.height(); ++y) {
        for (int x = 0; x < stripes.width(); ++x) {
            stripes.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
        }
    }
    const QString path = dir.filePath("stripes.png");
    ASSERT_TRUE(stripes.save(path));
    // Fitting 300 x 120 into a square of 150 halves both sides, so each result pixel covers one 2
    // x 2 box.
    const QImage scaled = readScaled(path, QSize(150, 150));
    ASSERT_EQ(scaled.size(), QSize(150, 60));
    for (const QPoint at : { QPoint(0, 0), QPoint(149, 59), QPoint(70, 30) }) {
        // The average of 0 and 255 is 127.5, so rounding either way is accepted.
        EXPECT_NEAR(qGray(scaled.pixel(at)), 128, 1);
    }
    // Never enlarged.
    EXPECT_EQ(readScaled(path, QSize(3000, 3000)).size(), QSize(300, 120));
}

TEST(PngScaledReaderTest, WhatItCannotReadGivesNothing)
{
    QTemporaryDir dir;
    const QImage image = quadrants(QImage::Format_RGB32);
    const QString png = dir.filePath("good.png");
    const QString jpeg = dir.filePath("photo.jpg");
    ASSERT_TRUE(image.save(png));
    ASSERT_TRUE(image.save(jpeg));
    QFile whole(png);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString truncated = dir.filePath("truncated.png");
    QFile cut(truncated);
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // The first half still begins with a valid signature, so the file is recognised as a PNG but
    // ends too early.
    cut.write(bytes.left(bytes.size() / 2));
    // Closing flushes the bytes to disk before the file is opened again for reading.
    cut.close();

    EXPECT_TRUE(readScaled(jpeg, QSize(100, 100)).isNull());
    EXPECT_TRUE(readScaled(truncated, QSize(100, 100)).isNull());
    EXPECT_TRUE(readScaled(dir.filePath("missing.png"), QSize(100, 100)).isNull());
    // A default QSize is -1 x -1, which is no usable box.
    EXPECT_TRUE(readScaled(png, QSize()).isNull());
    // 400 x 200 x 4 bytes is over a limit of no megabytes.
    EXPECT_TRUE(readScaled(png, QSize(100, 100), 0).isNull());
    // The same file and box work under the normal limit, so the null results above come from the
    // box and the limit and not from the file.
    EXPECT_FALSE(readScaled(png, QSize(100, 100)).isNull());
}
