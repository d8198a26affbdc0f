/*
 * Checks how X11GrabBuffers lends pixel buffers to images, takes them back when the last image
 * sharing them goes, and keeps a limited number for reuse. The tests follow buffers by pixel
 * address, by keptCount() and, with a source of their own, by handle.
 */
#include "Platform/X11/X11GrabBuffers.h"

#include <QColor>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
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
        // Dropping one of two images that share the pixels returns nothing. The buffer comes back
        // when the copy ends with the scope.
        grab = QImage();
        EXPECT_EQ(buffers.keptCount(), 0);
    }
    EXPECT_EQ(buffers.keptCount(), 1);
    // This needs 320 * 480 * 4 = 614400 bytes, and the kept buffer of 1228800 is not used for it
    // although it is large enough.
    const QImage other = buffers.image(QSize(320, 480), QImage::Format_RGB32);
    EXPECT_NE(other.constBits(), first);
    // Another format with four bytes per pixel needs the same 1228800 bytes, so it gets the first
    // buffer again.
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
        // Shares the fourth grab's pixels, so clearing the list gives back three buffers, of which
        // the limit keeps two.
        survivor = grabs.back();
        grabs.clear();
        EXPECT_EQ(buffers.keptCount(), 2);
    }
    // The image still owns its pixels once the buffers are gone.
    survivor.fill(Qt::red);
    EXPECT_EQ(survivor.pixel(63, 63), QColor(Qt::red).rgb());
}

// A source whose releases are recorded: after close() its connection may be
// gone, so every release from then on must say so.
TEST(X11GrabBuffers, ReleasesAfterCloseAreToldTheConnectionIsGone)
{
    struct Release {
        uint32_t handle;
        bool closed;
    };
    // Shared with the release function, which still runs after the buffers object has gone.
    auto releases = std::make_shared<std::vector<Release>>();
    uint32_t next = 1;
    X11GrabBuffers::Source source {
        [&next](size_t bytes) -> std::optional<X11GrabBuffers::Buffer> {
            // Handles count up from 1, so the image held below has 1 and the buffer taken after it
            // has another.
            return X11GrabBuffers::Buffer { static_cast<uint8_t*>(std::malloc(bytes)), bytes, next++ };
        },
        [releases](const X11GrabBuffers::Buffer& buffer, bool closed) {
            releases->push_back({ buffer.handle, closed });
            std::free(buffer.data);
        }
    };
    QImage held;
    {
        X11GrabBuffers buffers(source, 1);
        held = buffers.image(QSize(8, 8), QImage::Format_RGB32);
        const std::optional<X11GrabBuffers::Buffer> unused = buffers.take(8 * 8 * 4);
        ASSERT_TRUE(unused);
        EXPECT_NE(unused->handle, 1u);
        buffers.giveBack(*unused);
        EXPECT_EQ(buffers.keptCount(), 1);
        // Releases the kept buffer at once, while the connection still counts as open. The buffer
        // under the held image stays out until that image goes, and is then released as closed.
        buffers.close();
        ASSERT_EQ(releases->size(), 1u);
        EXPECT_EQ((*releases)[0].handle, unused->handle);
        EXPECT_FALSE((*releases)[0].closed);
        EXPECT_FALSE(buffers.take(8 * 8 * 4)) << "nothing new once closed";
    }
    held = QImage();
    ASSERT_EQ(releases->size(), 2u);
    EXPECT_EQ((*releases)[1].handle, 1u);
    EXPECT_TRUE((*releases)[1].closed);
}
