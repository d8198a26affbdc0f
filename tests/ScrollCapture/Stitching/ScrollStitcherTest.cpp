/*
 * Checks how the stitcher places frames, grows its canvas, refuses input and hands over its image
 * and preview. Most tests cut frames from one shared generated page, so the expected result is
 * simply a longer cut of that page. Two tests swap in an estimator with a fixed answer, to see
 * which answers the stitcher accepts when its own matching cannot decide. Frames are added in
 * order, and a later outcome depends on the frames placed before it.
 */
#include "ScrollCapture/Stitching/ScrollOffsetEstimator.h"
#include "ScrollCapture/Stitching/ScrollStitcher.h"

#include "support/scroll/GeneratedPage.h"

#include <QColorSpace>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Outcome = ScrollStitcher::Outcome;

constexpr int width = 384;

// Built on first use and then shared by the tests, so cuts made at different times agree pixel for
// pixel.
const QImage& page()
{
    static const QImage image = generatedPage(width, 5000, 21);
    return image;
}

// Frames at one point per two pixels.
PointImage grab(const QImage& pixels)
{
    return PointImage(pixels, QSizeF(pixels.width() / 2.0, pixels.height() / 2.0));
}

PointImage grabAt(int top, int height)
{
    return grab(frameAt(page(), top, height));
}

// Gives the same answer whatever the two frames show, so a test can pair an estimate with frames
// that support or contradict it.
class FixedEstimator final : public ScrollOffsetEstimating {
public:
    explicit FixedEstimator(std::optional<ScrollOffsetEstimate> answer)
        : m_answer(answer)
    {
    }
    std::optional<ScrollOffsetEstimate> estimate(const QImage&, const QImage&) const override { return m_answer; }

private:
    std::optional<ScrollOffsetEstimate> m_answer;
};

ScrollStitcher stitcherWith(std::optional<ScrollOffsetEstimate> answer, int maxFrames = 100)
{
    return ScrollStitcher(std::make_unique<FixedEstimator>(answer), maxFrames);
}

ScrollStitcher realStitcher(int maxFrames = 100)
{
    return ScrollStitcher(std::make_unique<ScrollOffsetEstimator>(), maxFrames);
}

// One colour throughout leaves no row that can be told from another, which is what forces the
// question on to the estimator.
QImage flat(int height, QRgb color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

TEST(ScrollStitcherTest, OneFrameKeepsItsPixelsAndPointSize)
{
    ScrollStitcher stitcher = realStitcher();
    // Before the first frame there is neither a preview nor an image to take.
    EXPECT_FALSE(stitcher.thumbnail());
    EXPECT_FALSE(stitcher.takeImage());
    const PointImage first = grabAt(100, 200);
    EXPECT_EQ(stitcher.add(first), Outcome::appended);
    EXPECT_EQ(stitcher.acceptedFrames(), 1);
    EXPECT_EQ(stitcher.height(), 200);
    const auto image = stitcher.takeImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, first.pixels);
    EXPECT_EQ(image->pointSize, QSizeF(192, 100));
    // Taking the image empties the stitcher, so the counts return to zero and a second take yields
    // nothing.
    EXPECT_EQ(stitcher.acceptedFrames(), 0);
    EXPECT_EQ(stitcher.height(), 0);
    EXPECT_FALSE(stitcher.takeImage());
}

TEST(ScrollStitcherTest, ScrollingForwardBackAndForwardAgain)
{
    ScrollStitcher stitcher = realStitcher();
    ASSERT_EQ(stitcher.add(grabAt(1000, 300)), Outcome::appended);
    ASSERT_EQ(stitcher.add(grabAt(1100, 300)), Outcome::appended);
    // The second view lies 100 rows further down, so 300 + 100 rows are held.
    EXPECT_EQ(stitcher.height(), 400);
    EXPECT_EQ(stitcher.lastAppendHeight(), 100);
    // 30 rows back: placed, nothing added.
    EXPECT_EQ(stitcher.add(grabAt(1070, 300)), Outcome::revisited);
    // The position counts from the top of the first frame: 1070 - 1000 = 70.
    EXPECT_EQ(stitcher.position(), 70);
    EXPECT_EQ(stitcher.height(), 400);
    EXPECT_EQ(stitcher.lastAppendHeight(), 0);
    // Forward, still within the rows there: revisited again.
    EXPECT_EQ(stitcher.add(grabAt(1090, 300)), Outcome::revisited);
    EXPECT_EQ(stitcher.height(), 400);
    // Past the old bottom: only the new rows are added.
    EXPECT_EQ(stitcher.add(grabAt(1150, 300)), Outcome::appended);
    EXPECT_EQ(stitcher.height(), 450);
    // Five frames were added, but the two revisited ones do not count towards the accepted frames.
    EXPECT_EQ(stitcher.acceptedFrames(), 3);
    const auto image = stitcher.takeImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, frameAt(page(), 1000, 450));
    EXPECT_EQ(image->pointSize, QSizeF(192, 225));
}

TEST(ScrollStitcherTest, AnIdenticalFrameRecopiesAShortLastAppend)
{
    ScrollStitcher stitcher = realStitcher();
    ASSERT_EQ(stitcher.add(grabAt(2000, 300)), Outcome::appended);
    ASSERT_EQ(stitcher.add(grabAt(2100, 300)), Outcome::appended);
    // The same frame with a change too small for the gray copy in its last
    // 100 rows: those rows are taken again from it.
    QImage settled = frameAt(page(), 2100, 300);
    for (int y = 200; y < 300; ++y) {
        auto* line = reinterpret_cast<QRgb*>(settled.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Flips the lowest bit of blue, the smallest change a pixel can have, so an exact
            // comparison of the image still notices it.
            line[x] ^= 1;
        }
    }
    EXPECT_EQ(stitcher.add(grab(settled)), Outcome::unchanged);
    EXPECT_EQ(stitcher.lastAppendHeight(), 0);
    EXPECT_EQ(stitcher.acceptedFrames(), 2);
    const auto image = stitcher.takeImage();
    ASSERT_TRUE(image);
    // The first 300 rows came from the first frame and must stay as they were. Only rows 300 to
    // 399, the last append, are replaced, and they match rows 200 to 299 of the settled frame.
    EXPECT_EQ(image->pixels.copy(0, 0, width, 300), frameAt(page(), 2000, 300));
    EXPECT_EQ(image->pixels.copy(0, 300, width, 100), settled.copy(0, 200, width, 100));
}

TEST(ScrollStitcherTest, TheHundredAndFirstAppendingFrameIsRefused)
{
    ScrollStitcher stitcher = realStitcher(100);
    const int height = 160;
    for (int i = 0; i < 100; ++i) {
        // Each view moves 24 rows and shares 136 of its 160 with the one before. The first frame
        // counts too, so this loop uses up the limit exactly.
        ASSERT_EQ(stitcher.add(grabAt(200 + 24 * i, height)), Outcome::appended) << "frame " << i;
    }
    // Using the last allowed frame does not set the flag; it takes a further frame with new rows
    // to do so.
    EXPECT_FALSE(stitcher.reachedFrameLimit());
    EXPECT_EQ(stitcher.add(grabAt(200 + 24 * 100, height)), Outcome::frameLimit);
    EXPECT_TRUE(stitcher.reachedFrameLimit());
    // Frames that add no rows are still placed.
    EXPECT_EQ(stitcher.add(grabAt(200 + 24 * 99, height)), Outcome::unchanged);
    EXPECT_EQ(stitcher.add(grabAt(200 + 24 * 97, height)), Outcome::revisited);
    EXPECT_TRUE(stitcher.reachedFrameLimit());
    const auto image = stitcher.takeImage();
    ASSERT_TRUE(image);
    // The refused frame left no rows behind: 160 + 24 * 99 = 2536 rows. The limit flag also
    // outlives the taking of the image.
    EXPECT_EQ(image->pixels, frameAt(page(), 200, height + 24 * 99));
    EXPECT_TRUE(stitcher.reachedFrameLimit());
}

TEST(ScrollStitcherTest, TheByteLimitEndsTheCaptureLikeTheFrameLimit)
{
    const int rowBytes = width * 4;
    // At 4 bytes a pixel a row takes 1536 bytes, so the limit is 691200 bytes. 300 + 150 rows fill
    // it exactly and are accepted; the next frame, with one more row, is refused. The cast comes
    // before the multiplication so that the product is computed in 64 bits.
    ScrollStitcher stitcher(std::make_unique<ScrollOffsetEstimator>(), 100, int64_t(rowBytes) * 450);
    ASSERT_EQ(stitcher.add(grabAt(1000, 300)), Outcome::appended);
    ASSERT_EQ(stitcher.add(grabAt(1150, 300)), Outcome::appended);
    EXPECT_EQ(stitcher.add(grabAt(1151, 300)), Outcome::frameLimit);
    EXPECT_TRUE(stitcher.reachedFrameLimit());
    // Reaching a limit ends the image cleanly at its last row, and is kept apart from a rejected
    // frame, which marks the image incomplete.
    EXPECT_FALSE(stitcher.isIncomplete());
    const auto image = stitcher.takeImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, frameAt(page(), 1000, 450));

    // A first frame beyond the limit cannot be held at all.
    ScrollStitcher tiny(std::make_unique<ScrollOffsetEstimator>(), 100, int64_t(rowBytes) * 10);
    EXPECT_EQ(tiny.add(grabAt(0, 11)), Outcome::rejected);
    EXPECT_FALSE(tiny.takeImage());
}

TEST(ScrollStitcherTest, UnusableShiftsAreRejected)
{
    // White then gray: the matcher cannot tell, so the estimator answers, and
    // no answer can be right, as no row of the one is a row of the other.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The frames have 100 rows, so offsets of 100 and -100 leave no overlap at all. Offset 10
    // leaves rows 0 to 89, which puts join row 89 just inside; that answer fails because of the
    // pixels, not the range.
    const std::optional<ScrollOffsetEstimate> answers[] = {
        std::nullopt,
        ScrollOffsetEstimate { 100, 0, true },
        ScrollOffsetEstimate { -100, 0, true },
        ScrollOffsetEstimate { nan, 0, true },
        ScrollOffsetEstimate { inf, 0, true },
        ScrollOffsetEstimate { 10, 89, false },
        ScrollOffsetEstimate { 99.4, 0, true },
        ScrollOffsetEstimate { -0.4, 0, true },
        ScrollOffsetEstimate { -20, 0, true },
    };
    for (const auto& answer : answers) {
        // A new stitcher for each answer, so that the incomplete mark left by one rejection cannot
        // pass for the next.
        ScrollStitcher stitcher = stitcherWith(answer);
        ASSERT_EQ(stitcher.add(grab(flat(100, qRgb(255, 255, 255)))), Outcome::appended);
        EXPECT_EQ(stitcher.add(grab(flat(100, qRgb(200, 200, 200)))), Outcome::rejected);
        EXPECT_TRUE(stitcher.isIncomplete());
        EXPECT_EQ(stitcher.height(), 100);
    }
}

TEST(ScrollStitcherTest, AnEstimateTheFramesBearOutIsPlacedByItsJoinRow)
{
    // Rows of one gray each, 4 levels apart: too plain for the matcher, but
    // every row is its own.
    const auto ramp = [](int offset) {
        QImage image(width, 48, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            // Offset 0 gives grays 40 to 228. With offset 10 the last four rows pass 255, and qRgb
            // keeps the low 8 bits, so they become 0, 4, 8 and 12. No other row in these frames
            // has those values, so rows stay distinct.
            const int v = 40 + 4 * (y + offset);
            std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)), width, qRgb(v, v, v));
        }
        return image;
    };
    // A move of 10 on 48 rows leaves an overlap of 38, so join rows 0 to 37 are in range and 38 is
    // the first one out. An estimate of 9.6 ends up as a whole move of 10, giving 48 + 10 = 58
    // rows. The move of -5 stays within known rows and adds none. An answer of 14 is in range but
    // pairs rows that differ.
    const struct {
        int moved;
        ScrollOffsetEstimate answer;
        Outcome outcome;
        int height;
    } cases[] = {
        { 10, { 10, 37, false }, Outcome::appended, 58 },
        { 10, { 9.6, 0, true }, Outcome::appended, 58 },
        // A join row must lie in the overlap.
        { 10, { 10, 38, false }, Outcome::rejected, 48 },
        { 10, { 10, -1, false }, Outcome::rejected, 48 },
        { -5, { -5, 0, true }, Outcome::revisited, 48 },
        // Not where the frames say.
        { 10, { 14, 20, false }, Outcome::rejected, 48 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.offset);
        ScrollStitcher stitcher = stitcherWith(c.answer);
        ASSERT_EQ(stitcher.add(grab(ramp(0))), Outcome::appended);
        EXPECT_EQ(stitcher.add(grab(ramp(c.moved))), c.outcome);
        EXPECT_EQ(stitcher.isIncomplete(), c.outcome == Outcome::rejected);
        EXPECT_EQ(stitcher.height(), c.height);
    }
}

TEST(ScrollStitcherTest, FramesOutOfStepWithTheStreamAreRejected)
{
    // Each case changes one property of a good frame of 200 rows at 192 by 100 points. Point sizes
    // must agree exactly with the first frame, as the billionth shows.
    const QImage pixels = frameAt(page(), 500, 200);
    const struct {
        PointImage frame;
        const char* why;
    } cases[] = {
        { PointImage(pixels, QSizeF(192, 200 / 2.001)), "pixels per point off by 0.001" },
        { PointImage(pixels, QSizeF(192.0001, 100)), "another point size" },
        { PointImage(pixels, QSizeF(192 + 1e-9, 100)), "a point size off by a billionth" },
        { PointImage(pixels.copy(0, 0, width, 199), QSizeF(192, 99.5)), "another pixel height" },
        { PointImage(pixels.convertToFormat(QImage::Format_ARGB32), QSizeF(192, 100)), "another pixel format" },
        { PointImage(pixels, QSizeF(0, 100)), "no point width" },
        { PointImage(pixels, QSizeF(192, nan(""))), "no point height" },
        { PointImage(QImage(), QSizeF(192, 100)), "no pixels" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ScrollStitcher stitcher = realStitcher();
        ASSERT_EQ(stitcher.add(grab(pixels)), Outcome::appended);
        EXPECT_EQ(stitcher.add(c.frame), Outcome::rejected);
        EXPECT_TRUE(stitcher.isIncomplete());
        EXPECT_EQ(stitcher.height(), 200);
        // The next good frame is matched against the last good one.
        EXPECT_EQ(stitcher.add(grabAt(540, 200)), Outcome::appended);
        EXPECT_FALSE(stitcher.isIncomplete());
        EXPECT_EQ(stitcher.takeImage()->pixels, frameAt(page(), 500, 240));
    }
    // Sizes off by less than 0.001 pixels per point pass.
    ScrollStitcher stitcher = realStitcher();
    // Here the scale is 2 across and 2.0009 down. Both frames have the same point size, so only
    // the gap between the two directions is put to the test.
    ASSERT_EQ(stitcher.add(PointImage(pixels, QSizeF(192, 200 / 2.0009))), Outcome::appended);
    EXPECT_EQ(stitcher.add(PointImage(frameAt(page(), 540, 200), QSizeF(192, 200 / 2.0009))), Outcome::appended);
}

TEST(ScrollStitcherTest, ThumbnailsShrinkPixelsNotPoints)
{
    QImage tall(2000, 40000, QImage::Format_Grayscale8);
    tall.fill(90);
    ScrollStitcher stitcher = realStitcher();
    ASSERT_EQ(stitcher.add(PointImage(tall, QSizeF(1000, 20000))), Outcome::appended);
    const auto thumbnail = stitcher.thumbnail();
    ASSERT_TRUE(thumbnail);
    // The height is brought down to 800, a factor of 50, and the width follows: 2000 / 50 = 40.
    // The point size still describes the full image.
    EXPECT_EQ(thumbnail->pixels.size(), QSize(40, 800));
    EXPECT_EQ(thumbnail->pointSize, QSizeF(1000, 20000));
    EXPECT_EQ(thumbnail->pixels.pixel(20, 400), qRgb(90, 90, 90));

    ScrollStitcher small = realStitcher();
    const QImage pixels = frameAt(generatedPage(200, 400, 3), 50, 300);
    ASSERT_EQ(small.add(PointImage(pixels, QSizeF(100, 150))), Outcome::appended);
    const auto same = small.thumbnail();
    ASSERT_TRUE(same);
    // 300 rows are below the 800 of the preview, so the pixels keep their size and are not
    // enlarged.
    EXPECT_EQ(same->pixels.size(), QSize(200, 300));
    EXPECT_EQ(same->pointSize, QSizeF(100, 150));
    // Frames without a colour space are previewed in sRGB.
    EXPECT_EQ(same->pixels.colorSpace(), QColorSpace(QColorSpace::SRgb));
    QImage expected = pixels;
    expected.setColorSpace(QColorSpace::SRgb);
    // Images of different formats do not compare equal in Qt, so the preview is brought to the
    // format of the source first.
    EXPECT_EQ(same->pixels.convertToFormat(QImage::Format_RGB32), expected);
}

TEST(ScrollStitcherTest, ThumbnailsKeptUpToDateMatchOnesMadeAfresh)
{
    // After every append (and an identical frame that re-copies rows), the
    // kept preview equals one built from the finished image in one go.
    ScrollStitcher stitcher = realStitcher();
    int top = 0;
    ASSERT_EQ(stitcher.add(grabAt(top, 400)), Outcome::appended);
    // The steps add up to 2614, so the image ends with 3014 rows. It passes 800 rows at the fourth
    // step, which means the kept preview has to go from full size to shrunk along the way.
    for (int step : { 150, 170, 60, 190, 200, 10, 180, 175, 160, 150, 170, 199, 120, 180, 190, 160, 150 }) {
        top += step;
        ASSERT_EQ(stitcher.add(grabAt(top, 400)), Outcome::appended) << top;
        // Asking for the preview after each append makes the stitcher carry it forward; asked for
        // only at the end, it would be built in one go like the fresh one.
        ASSERT_TRUE(stitcher.thumbnail());
    }
    ASSERT_EQ(stitcher.add(grabAt(top, 400)), Outcome::unchanged);
    const auto kept = stitcher.thumbnail();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->pixels.height(), 800);

    ScrollStitcher fresh = realStitcher();
    ASSERT_EQ(fresh.add(grab(frameAt(page(), 0, top + 400))), Outcome::appended);
    EXPECT_EQ(kept->pixels, fresh.thumbnail()->pixels);
    EXPECT_EQ(kept->pointSize, fresh.thumbnail()->pointSize);
}

TEST(ScrollStitcherTest, TakenImageOwnsItsPixels)
{
    QImage image;
    {
        // The inner scope destroys the stitcher before the image is compared, so pixels that still
        // belonged to its canvas would no longer be valid.
        ScrollStitcher stitcher = realStitcher();
        ASSERT_EQ(stitcher.add(grabAt(300, 200)), Outcome::appended);
        ASSERT_EQ(stitcher.add(grabAt(380, 200)), Outcome::appended);
        image = stitcher.takeImage()->pixels;
        // The emptied stitcher starts again and fills a new canvas.
        ASSERT_EQ(stitcher.add(grabAt(3000, 280)), Outcome::appended);
        ASSERT_EQ(stitcher.add(grabAt(3100, 280)), Outcome::appended);
        EXPECT_EQ(stitcher.takeImage()->pixels, frameAt(page(), 3000, 380));
    }
    EXPECT_EQ(image, frameAt(page(), 300, 280));
    // Written to, the image keeps its own copy of the rows.
    QImage copy = image;
    // QImage shares its data until one side is written to. This write must detach the copy and
    // leave the taken image as it was.
    copy.setPixel(0, 0, qRgb(1, 2, 3));
    EXPECT_EQ(image, frameAt(page(), 300, 280));
}

} // namespace
