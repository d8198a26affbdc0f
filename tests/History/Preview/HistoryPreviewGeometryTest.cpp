/*
 * Checks the geometry and image decoding behind the history preview with plain values, so no
 * window is opened. The sizing tests turn a visible area and a content size into a window size,
 * then into a centred frame. The image tests write a PNG into a temporary folder and read it back
 * by size only, scaled down, and in full. The tooltip test places a tip around a button. Sizes and
 * rectangles are Qt floating-point types, whose equality allows for rounding.
 */
#include "History/Preview/HistoryPreviewImage.h"
#include "History/Preview/HistoryPreviewTooltipController.h"
#include "History/Preview/HistoryPreviewWindowSizing.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace Sizing = HistoryPreviewWindowSizing;

TEST(HistoryPreviewWindowSizingTest, TextsGetABoundedReadingSize)
{
    const struct {
        QSizeF visible;
        QSizeF content;
    } rows[] = {
        { { 800, 500 }, { 672, 404 } },
        { { 1440, 875 }, { 720, 520 } },
        // The minimum holds even where it exceeds the room.
        { { 400, 300 }, { 360, 280 } },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Sizing::textContentSize(row.visible), row.content) << row.visible.width();
    }
}

TEST(HistoryPreviewWindowSizingTest, PicturesShrinkToThePlacementAreaKeepingTheirAspect)
{
    const QRectF visible(0, 25, 1440, 875);
    const double title = 32;
    // Small pictures are never enlarged, but the window has a minimum size.
    EXPECT_EQ(Sizing::pictureContentSize({ 100, 50 }, visible, title), QSizeF(360, 220));
    // Area: 1440 - 2 * 115 wide, 875 - 64 - 32 high.
    const std::optional<QSizeF> wide = Sizing::pictureContentSize({ 4000, 1000 }, visible, title);
    // Stops here when there is no size, since the lines below dereference the optional.
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->width(), 1210);
    // Width is the limit here: 1000 * 1210 / 4000 is 302.5, and the fraction is dropped to give
    // 302.
    EXPECT_EQ(wide->height(), std::floor(1000 * 1210.0 / 4000));
    const std::optional<QSizeF> large = Sizing::pictureContentSize({ 5120, 2880 }, visible, title);
    ASSERT_TRUE(large);
    EXPECT_LE(large->height(), 875 - 64 - 32);
    // The tolerance leaves room for whole-point rounding: 1210 by 680 gives 1.779 against 1.778.
    EXPECT_NEAR(large->width() / large->height(), 5120.0 / 2880.0, 0.01);
    // A 2000-pixel picture where 1200 points of width fit: never wider.
    const QRectF narrow(0, 0, 1200 + 2 * 112, 2000);
    const std::optional<QSizeF> capped = Sizing::pictureContentSize({ 2000, 400 }, narrow, title);
    ASSERT_TRUE(capped);
    EXPECT_LE(capped->width(), 1200);
    // No room at all: the frame stays.
    EXPECT_FALSE(Sizing::pictureContentSize({ 100, 100 }, QRectF(0, 0, 100, 90), title));
    // A zero width has no aspect to keep, so there is no size. An unreadable file reports 0 by 0
    // and ends up here too.
    EXPECT_FALSE(Sizing::pictureContentSize({ 0, 100 }, visible, title));
}

TEST(HistoryPreviewWindowSizingTest, TheFrameAddsTheTitleRowAndIsCentred)
{
    const QRectF visible(100, 30, 800, 500);
    // 404 + 32 gives the height of 436, and the centre stays at (500, 280).
    const QRectF frame = Sizing::centredFrame({ 672, 404 }, visible, 32);
    EXPECT_EQ(frame.size(), QSizeF(672, 436));
    EXPECT_EQ(frame.center(), visible.center());
}

TEST(HistoryPreviewImageTest, PixelSizeIgnoresTheFileResolution)
{
    QTemporaryDir dir;
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::red);
    // 144 dots per inch.
    image.setDotsPerMeterX(5669);
    image.setDotsPerMeterY(5669);
    const QString path = dir.filePath("retina.png");
    ASSERT_TRUE(image.save(path));
    // The size counts pixels: at 144 dots per inch, a size in points would be 400 by 300.
    EXPECT_EQ(HistoryPreviewImage::pixelSize(path), QSizeF(800, 600));
    EXPECT_EQ(HistoryPreviewImage::pixelSize(dir.filePath("missing.png")), QSizeF(0, 0));
    const HistoryPreviewImage read = HistoryPreviewImage::read(path, true);
    ASSERT_EQ(read.frames.size(), 1u);
    EXPECT_FALSE(read.isAnimated());
    EXPECT_TRUE(HistoryPreviewImage::read(dir.filePath("missing.png"), false).isNull());
}

TEST(HistoryPreviewImageTest, AFirstLookDecodesStraightToTheWindowsSize)
{
    QTemporaryDir dir;
    QImage image(1600, 800, QImage::Format_RGB32);
    image.fill(Qt::red);
    // Two halves in different colours show that scaling keeps the whole picture: a crop of the
    // left part would have no blue.
    for (int y = 0; y < 800; ++y) {
        for (int x = 800; x < 1600; ++x) {
            image.setPixel(x, y, qRgb(0, 0, 255));
        }
    }
    const QString path = dir.filePath("wide.png");
    ASSERT_TRUE(image.save(path));

    const QImage look = HistoryPreviewImage::readScaled(path, { 400, 400 });
    // The 400 by 400 box is a limit, not a target: 1600 by 800 divided by 4 keeps the aspect.
    ASSERT_EQ(look.size(), QSize(400, 200));
    EXPECT_EQ(look.pixelColor(50, 100), QColor(Qt::red));
    EXPECT_EQ(look.pixelColor(350, 100), QColor(Qt::blue));
    // Never enlarged, and nothing for what cannot be read.
    EXPECT_EQ(HistoryPreviewImage::readScaled(path, { 4000, 4000 }).size(), QSize(1600, 800));
    EXPECT_TRUE(HistoryPreviewImage::readScaled(dir.filePath("missing.png"), { 400, 400 }).isNull());

    // The full read keeps every pixel and brings the copy the view paints.
    const HistoryPreviewImage read = HistoryPreviewImage::read(path, false, { 400, 400 });
    ASSERT_EQ(read.frames.size(), 1u);
    EXPECT_EQ(read.frames.front().size(), QSize(1600, 800));
    EXPECT_EQ(read.displayFrame.size(), QSize(400, 200));
    // With a box larger than the picture there is nothing to shrink, so no separate display copy
    // is made.
    EXPECT_TRUE(HistoryPreviewImage::read(path, false, { 4000, 4000 }).displayFrame.isNull());
}

TEST(HistoryPreviewTooltipTest, TheTipStaysInsideTheVisibleFrame)
{
    const QRectF visible(0, 0, 1000, 800);
    const QSizeF tip(120, 26);
    // Y grows downwards. First row: the button's middle is 415, less half of 120 gives 355, and
    // its bottom edge 124 plus a gap of 6 gives 130. At the right edge 1000 - 8 - 120 gives 872.
    // Above the button, 740 - 6 - 26 gives 708.
    const struct {
        const char* name;
        QRectF button;
        QRectF expected;
    } rows[] = {
        { "centred under the button", { 400, 100, 30, 24 }, { { 355, 130 }, tip } },
        { "kept 8 points from the right edge", { 965, 100, 30, 24 }, { { 872, 130 }, tip } },
        { "kept 8 points from the left edge", { 2, 100, 30, 24 }, { { 8, 130 }, tip } },
        // 800 - 764 = 36 points below, less than 26 + 14: above instead.
        { "above when there is no room below", { 400, 740, 30, 24 }, { { 355, 708 }, tip } },
        // 40 points below is exactly enough.
        { "below with just enough room", { 400, 736, 30, 24 }, { { 355, 766 }, tip } },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(HistoryPreviewTooltipController::frame(row.button, tip, visible), row.expected) << row.name;
    }
}
