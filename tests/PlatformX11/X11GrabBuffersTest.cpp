#include "Platform/X11/X11GrabBuffers.h"

#include <QColor>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

TEST(X11GrabBuffers, ABufferComesBackForTheNextGrabOfItsSizeOnly)
{
    X11GrabBuffers buffers(2);
    const uchar* first = nullptr;
    {
        QImage grab = buffers.image(QSize(640, 480), QImage::Format_RGB32);
        ASSERT_FALSE(grab.isNull());
        EXPECT_EQ(grab.format(), QImage::Format_RGB32);
        EXPECT_EQ(grab.bytesPerLine(), 640 * 4);
        first = grab.constBits();
        const QImage copy = grab; // shares the buffer
        grab = QImage();
        EXPECT_EQ(buffers.keptCount(), 0);
    }
    EXPECT_EQ(buffers.keptCount(), 1);
    const QImage other = buffers.image(QSize(320, 480), QImage::Format_RGB32);
    EXPECT_NE(other.constBits(), first);
    const QImage again = buffers.image(QSize(640, 480), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(again.constBits(), first);
    EXPECT_EQ(buffers.keptCount(), 0);
}

TEST(X11GrabBuffers, KeepsNoMoreThanItsLimitAndOutlivesNoImage)
{
    QImage survivor;
    {
        X11GrabBuffers buffers(2);
        std::vector<QImage> grabs;
        for (int i = 0; i < 4; ++i) {
            grabs.push_back(buffers.image(QSize(64, 64), QImage::Format_RGB32));
        }
        survivor = grabs.back();
        grabs.clear();
        EXPECT_EQ(buffers.keptCount(), 2);
    }
    // The image still owns its pixels once the buffers are gone.
    survivor.fill(Qt::red);
    EXPECT_EQ(survivor.pixel(63, 63), QColor(Qt::red).rgb());
}
