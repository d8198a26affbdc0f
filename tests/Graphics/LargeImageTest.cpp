/*
 * Checks that images from the large-image allocator can be painted, tagged, copied and compared
 * like any other QImage, whichever buffer they get.
 */
#include "Graphics/LargeImage.h"

#include <QColorSpace>
#include <QPainter>

#include <gtest/gtest.h>

TEST(LargeImageTest, LargeAndSmallImagesBehaveAsOrdinaryOnes)
{
    // 16 MB takes the huge-page buffer, 40 KB the ordinary one.
    for (QSize size : { QSize(2049, 2048), QSize(100, 100) }) {
        // 2049 x 2048 pixels at 4 bytes are 16,785,408 bytes, just above 16 MiB; the small image
        // needs only 40,000.
        QImage image = allocateLargeImage(size, QImage::Format_ARGB32_Premultiplied);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), size);
        EXPECT_EQ(image.bytesPerLine(), size.width() * 4);
        image.fill(Qt::transparent);
        QPainter(&image).fillRect(QRect(10, 10, 20, 20), Qt::red);
        EXPECT_EQ(image.pixel(15, 15), qRgb(255, 0, 0));
        // The very last pixel shows that the fill reached the end of the buffer.
        EXPECT_EQ(qAlpha(image.pixel(size.width() - 1, size.height() - 1)), 0);

        image.setColorSpace(QColorSpace::DisplayP3);
        image.setDevicePixelRatio(2);
        const QImage copy = largeCopy(image);
        EXPECT_EQ(copy, image);
        EXPECT_EQ(copy.colorSpace(), image.colorSpace());
        EXPECT_EQ(copy.devicePixelRatio(), 2);
        // Different addresses prove that the pixels were duplicated and not merely shared.
        EXPECT_NE(copy.constBits(), image.constBits());
    }
    // Odd row lengths of 8-bit images are padded to 32 bits.
    const QImage grey = allocateLargeImage(QSize(4099, 3000), QImage::Format_Grayscale8);
    EXPECT_EQ(grey.bytesPerLine(), 4100);
    // An empty size gives a null image.
    EXPECT_TRUE(allocateLargeImage(QSize(0, 10), QImage::Format_ARGB32_Premultiplied).isNull());
}
