/*
 * Runs X11ScreenFrameStream against a test X server showing one red window, and checks the area
 * grabbed, the frame size, the timing, the pointer and failures to start. Frames arrive through a
 * handler that stores them under a mutex. The tests that look at pixels wait for a count, stop the
 * stream and then read the stored images.
 */
#include "Platform/ScreenCaptureError.h"
#include "Platform/X11/X11ScreenFrameStream.h"
#include "support/TestSupport.h"
#include "support/x11/X11TestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

namespace {

// Images and times are filled by the stream's grab thread while the test polls, so both lists are
// touched only under the mutex. Entries with the same index belong to one frame.
struct Frames {
    std::mutex mutex;
    std::vector<QImage> images;
    std::vector<qint64> times;

    // The handler points back at this object, which must therefore stay in place for as long as
    // frames can arrive.
    ScreenFrameStream::FrameHandler handler()
    {
        return [this](const QImage& frame, qint64 timeNs) {
            std::lock_guard lock(mutex);
            images.push_back(frame);
            times.push_back(timeNs);
        };
    }
    size_t count()
    {
        std::lock_guard lock(mutex);
        return images.size();
    }
};

ScreenFrameStreamConfiguration configuration(QRectF sourceRect, QSize outputSize, bool showsCursor = false)
{
    ScreenFrameStreamConfiguration c;
    c.sourceRect = sourceRect;
    c.outputSize = outputSize;
    c.fps = 30;
    c.showsCursor = showsCursor;
    return c;
}

class X11ScreenFrameStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isConnected());
        // Parks the pointer away from the red window at (100, 100), where the tests compare
        // colours.
        server.warpPointer(3000, 1000);
        server.createWindow(QRect(100, 100, 200, 100), 0xff0000);
        server.sync();
    }
    TestSupport::X11TestServer server;
};

TEST_F(X11ScreenFrameStreamTest, GrabsTheRectangleAtTheOutputSizeWithRisingTimes)
{
    X11ScreenFrameStream stream({}, configuration(QRectF(100, 100, 200, 100), QSize(200, 100)));
    Frames frames;
    const auto began = std::chrono::steady_clock::now();
    stream.start(frames.handler(), nullptr);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return frames.count() >= 3; }));
    stream.stop();
    const auto ranNs = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began);
    // Read before the lock below is taken: count() locks the same mutex, which is not recursive,
    // and would hang.
    const size_t stopped = frames.count();
    std::lock_guard lock(frames.mutex);
    EXPECT_EQ(frames.images.size(), stopped) << "nothing after stop";
    EXPECT_EQ(frames.images.back().size(), QSize(200, 100));
    EXPECT_EQ(frames.images.back().pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(frames.images.back().pixelColor(199, 99), QColor(255, 0, 0));
    EXPECT_TRUE(std::is_sorted(frames.times.begin(), frames.times.end()));
    // Each frame takes a slot of 1/30 s from the start on, however late the grab thread wakes.
    EXPECT_LE(qint64(stopped), ranNs.count() / (1000000000LL / 30) + 1) << "at most 30 fps";
}

TEST_F(X11ScreenFrameStreamTest, EvenSizesGrowIntoTheDisplayAndStayInsideIt)
{
    // The output is one pixel larger each way than the 101x51 source. The grab grows to 102x52 to
    // match, to the right and downwards as there is room.
    X11ScreenFrameStream odd({}, configuration(QRectF(100, 100, 101, 51), QSize(102, 52)));
    odd.start([](const QImage&, qint64) {}, nullptr);
    EXPECT_EQ(odd.grabRect(), QRect(100, 100, 102, 52));
    odd.stop();

    // This source ends exactly at x 3840 and y 1080. Growing to the right would reach 3841, so the
    // grab moves its origin back by one instead: 3738 + 102 = 3840 and 1028 + 52 = 1080.
    X11ScreenFrameStream edge({}, configuration(QRectF(3739, 1029, 101, 51), QSize(102, 52)));
    edge.start([](const QImage&, qint64) {}, nullptr);
    EXPECT_EQ(edge.grabRect(), QRect(3738, 1028, 102, 52));
}

TEST_F(X11ScreenFrameStreamTest, DrawsThePointerWhenAsked)
{
    server.warpPointer(150, 150);
    server.sync();
    X11ScreenFrameStream stream({}, configuration(QRectF(100, 100, 200, 100), QSize(200, 100), true));
    Frames frames;
    stream.start(frames.handler(), nullptr);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return frames.count() >= 1; }));
    stream.stop();
    std::lock_guard lock(frames.mutex);
    const QImage& frame = frames.images.front();
    int changed = 0;
    // The pointer at (150, 150) on the screen is at (50, 50) in the frame. Its shape depends on
    // the cursor in use, so the test only asks that more than 10 of the 1600 pixels around it are
    // no longer red.
    for (int y = 30; y < 70; ++y) {
        for (int x = 30; x < 70; ++x) {
            changed += frame.pixelColor(x, y) != QColor(255, 0, 0);
        }
    }
    EXPECT_GT(changed, 10);
}

TEST_F(X11ScreenFrameStreamTest, UnknownDisplaysFailToStart)
{
    auto c = configuration(QRectF(0, 0, 10, 10), QSize(10, 10));
    c.displayID = 0x7fff0001;
    // An unknown display or server is reported by start(), not by the constructor, which is why
    // the streams are built outside the EXPECT_THROW.
    X11ScreenFrameStream stream({}, c);
    EXPECT_THROW(stream.start([](const QImage&, qint64) {}, nullptr), ScreenCaptureError);
    X11ScreenFrameStream noServer(":9999", configuration(QRectF(0, 0, 10, 10), QSize(10, 10)));
    EXPECT_THROW(noServer.start([](const QImage&, qint64) {}, nullptr), ScreenCaptureError);
}

} // namespace
