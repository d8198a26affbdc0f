/*
 * Checks the arithmetic behind pins with fixed numbers: finding the opaque body of an image,
 * placing the toolbar in a pin, resizing a frame, and fitting and placing images and text cards on
 * a screen. No window is opened; small painted images and plain rectangles go straight into the
 * functions, and the results are compared with values worked out by hand. Screen coordinates grow
 * upwards, so a cascade that steps down lowers y, and a frame that keeps its top edge gets a new y
 * when its height changes.
 */
#include "Pins/PinImageLayout.h"
#include "Pins/PinLauncher.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The tolerance is absolute and applies to each of the four numbers, because fractions such as
// 40.0 / 480 have no exact binary form.
void expectRect(const QRectF& actual, const QRectF& expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

// A window capture: an opaque body inside a semi-transparent shadow margin.
QImage shadowedCapture(int width, int height, int margin)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0, 0, 0, 60));
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(margin, margin, width - 2 * margin, height - 2 * margin), Qt::white);
    return image;
}

} // namespace

TEST(PinImageLayout, ContentRectFindsTheOpaqueBodyOrFallsBackToTheWholeImage)
{
    QImage jpegLike(300, 200, QImage::Format_RGB32);
    jpegLike.fill(Qt::blue);
    expectRect(PinImageLayout::normalizedContentRect(jpegLike), QRectF(0, 0, 1, 1));

    expectRect(PinImageLayout::normalizedContentRect(shadowedCapture(480, 320, 40)),
        QRectF(40.0 / 480, 40.0 / 320, 400.0 / 480, 240.0 / 320));

    // A body lower than half the image: rows are solid, columns are not.
    QImage strip(200, 200, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    // The temporary painter ends with this statement, so the strip is finished before it is
    // analysed.
    QPainter(&strip).fillRect(QRect(0, 0, 200, 60), Qt::red);
    expectRect(PinImageLayout::normalizedContentRect(strip), QRectF(0, 0, 1, 1));

    // Analysed at 1024 px: a 40 px margin of a 3000 px image is about 13.65 analysis pixels.
    const QRectF large = PinImageLayout::normalizedContentRect(shadowedCapture(3000, 1500, 200));
    // The 200 px margin is 200 * 1024 / 3000, about 68.27 analysis pixels, so the edge falls
    // inside a pixel. One edge may be off by 1.5 pixels, the width with its two edges by 3.
    EXPECT_NEAR(large.x(), 200.0 / 3000, 1.5 / 1024);
    EXPECT_NEAR(large.width(), 2600.0 / 3000, 3.0 / 1024);

    QImage tiny(10, 1, QImage::Format_ARGB32);
    tiny.fill(Qt::transparent);
    for (int x = 2; x < 8; ++x) {
        tiny.setPixel(x, 0, qRgba(0, 0, 0, 255));
    }
    // Columns 2 to 7 are opaque, 6 of 10, so the single row is more than half solid and the body
    // starts at 0.2 with a width of 0.6.
    expectRect(PinImageLayout::normalizedContentRect(tiny), QRectF(0.2, 0, 0.6, 1));
}

TEST(PinImageLayout, ContentAndToolbarFrames)
{
    const QRectF r(10, 20, 400, 300);
    expectRect(PinImageLayout::contentRect(r, QRectF(0.1, 0.2, 0.5, 0.5)), QRectF(50, 80, 200, 150));
    // A content rectangle wholly outside the unit square falls back to the full frame.
    expectRect(PinImageLayout::contentRect(r, QRectF(2, 2, 1, 1)), r);
    // Negative sizes are normalised first: the rectangle becomes (0.25, 0.25, 0.25, 0.25), giving
    // x = 10 + 100 and y = 20 + 75.
    expectRect(PinImageLayout::contentRect(r, QRectF(0.5, 0.5, -0.25, -0.25)), QRectF(110, 95, 100, 75));

    struct Case {
        QSizeF pin;
        QRectF toolbar;
    };
    // The inset of 8 is kept where it fits, so y is 200 - 32 - 8 = 160. A pin of 210 by 40 has no
    // room for 202 + 16 by 32 + 16 and loses the inset, and one smaller than the toolbar squeezes
    // it to its own size.
    for (const Case& c : { Case { { 300, 200 }, { 8, 160, 202, 32 } }, Case { { 210, 40 }, { 0, 8, 202, 32 } },
             Case { { 150, 20 }, { 0, 0, 150, 20 } } }) {
        expectRect(PinImageLayout::toolbarFrame(QRectF(QPointF(0, 0), c.pin), QSizeF(202, 32), 8), c.toolbar);
    }
}

TEST(PinImageLayout, ResizedFrameKeepsTheFocusOrTheTopLeftCorner)
{
    const QRectF frame(100, 100, 400, 300);
    // The focus point stays put on screen: x = 100 + 0.25 * 400 - 0.25 * 480 = 80 and y = 100 +
    // 150 - 180 = 70.
    expectRect(PinImageLayout::resizedFrame(frame, QSizeF(480, 360), QPointF(0.25, 0.5)), QRectF(80, 70, 480, 360));
    // Without a focus the top edge stays at 100 + 300 = 400, so y becomes 400 - 360 = 40.
    expectRect(PinImageLayout::resizedFrame(frame, QSizeF(480, 360), std::nullopt), QRectF(100, 40, 480, 360));
    // A focus outside the frame is clamped, here from (7, -3) to (1, 0), which holds the right and
    // lower edges.
    expectRect(PinImageLayout::resizedFrame(frame, QSizeF(200, 150), QPointF(7, -3)), QRectF(300, 100, 200, 150));
}

TEST(PinLauncherGeometry, FittingNeverEnlargesAndKeepsAtLeast200Points)
{
    struct Case {
        QSizeF image;
        QRectF visible;
        QSizeF fitted;
    };
    // The bound is the visible size less 80, but at least 200: 875 - 80 = 795 scales 4000 x 3000
    // by 0.265, while 250 - 80 = 170 is raised to 200. An image without width comes back
    // unchanged.
    for (const Case& c : {
             Case { { 4000, 3000 }, { 0, 0, 1440, 875 }, { 1060, 795 } },
             Case { { 300, 200 }, { 0, 0, 1440, 875 }, { 300, 200 } },
             Case { { 1000, 1000 }, { 0, 0, 250, 900 }, { 200, 200 } },
             Case { { 0, 500 }, { 0, 0, 1440, 875 }, { 0, 500 } },
         }) {
        EXPECT_EQ(PinLauncher::fittedSize(c.image, c.visible), c.fitted);
    }
}

// A text card keeps its width; only its height is cut, to the same bound.
TEST(PinLauncherGeometry, ATextCardKeepsItsWidthAndIsCutToTheScreensHeight)
{
    struct Case {
        QSizeF card;
        QRectF visible;
        QSizeF fitted;
    };
    // The height bound is rounded down: 875.5 - 80 = 795.5 gives 795.
    for (const Case& c : {
             Case { { 560, 26000 }, { 0, 0, 1440, 875 }, { 560, 795 } },
             Case { { 560, 400 }, { 0, 0, 1440, 875 }, { 560, 400 } },
             Case { { 220, 900 }, { 0, 0, 250, 250.5 }, { 220, 200 } },
             Case { { 560, 1000 }, { 0, 0, 1440, 875.5 }, { 560, 795 } },
         }) {
        EXPECT_EQ(PinLauncher::fittedCardSize(c.card, c.visible), c.fitted);
    }
}

TEST(PinLauncherGeometry, OriginsAreClampedIntoTheVisibleFrame)
{
    const QRectF visible(0, 25, 1440, 875);
    EXPECT_EQ(PinLauncher::clampedOrigin(QPointF(-50, 0), QSizeF(100, 100), visible), QPointF(0, 25));
    EXPECT_EQ(PinLauncher::clampedOrigin(QPointF(1400, 880), QSizeF(100, 100), visible), QPointF(1340, 800));
    // Larger than the frame: its left and bottom edges.
    EXPECT_EQ(PinLauncher::clampedOrigin(QPointF(300, 300), QSizeF(2000, 1000), visible), QPointF(0, 25));
}

TEST(PinLauncherGeometry, TenImagesCascadeOnTwoDiagonals)
{
    const QRectF visible(0, 0, 1440, 875);
    const std::vector<QSizeF> sizes(10, QSizeF(200, 100));
    const auto origins = PinLauncher::cascadeOrigins(sizes, visible);
    ASSERT_EQ(origins.size(), 10u);
    const QPointF base(620, 387.5);
    // Each step is 28 right and 28 down; after eight images a second diagonal starts 10 points
    // beside the first.
    const double offsets[] = { 0, 28, 56, 84, 112, 140, 168, 196, 10, 38 };
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(origins[std::size_t(i)], QPointF(base.x() + offsets[i], base.y() - offsets[i])) << i;
    }
    // Near the edge every origin is clamped.
    const auto clamped = PinLauncher::cascadeOrigins(std::vector<QSizeF>(8, QSizeF(1300, 700)), visible);
    // The centred origin is (70, 87.5), so the second image still fits. The eighth would be at
    // (266, -108.5) and is held at 1440 - 1300 = 140 and 0.
    EXPECT_EQ(clamped[1], QPointF(98, 59.5));
    EXPECT_EQ(clamped[7], QPointF(140, 0));
}

TEST(PinLauncherGeometry, ShadowUnlessAnEdgeSampleIsTransparent)
{
    QImage opaque(40, 30, QImage::Format_ARGB32);
    opaque.fill(Qt::white);
    EXPECT_TRUE(PinLauncher::shouldUseSystemWindowShadow(PointImage::fromPixels(opaque)));

    QImage corner = opaque;
    // An alpha of 254 is already enough to drop the shadow. Writing to the copy detaches it, so
    // the opaque image stays intact for the next cases.
    corner.setPixel(39, 29, qRgba(255, 255, 255, 254));
    EXPECT_FALSE(PinLauncher::shouldUseSystemWindowShadow(PointImage::fromPixels(corner)));

    QImage middleOfEdge = opaque;
    // The middle of a 40 px edge is 39 / 2 rounded down, column 19, not column 20.
    middleOfEdge.setPixel(19, 0, qRgba(0, 0, 0, 0));
    EXPECT_FALSE(PinLauncher::shouldUseSystemWindowShadow(PointImage::fromPixels(middleOfEdge)));

    // Transparency away from the eight samples does not count.
    QImage inner = opaque;
    inner.setPixel(5, 5, qRgba(0, 0, 0, 0));
    EXPECT_TRUE(PinLauncher::shouldUseSystemWindowShadow(PointImage::fromPixels(inner)));

    QImage noAlpha(40, 30, QImage::Format_RGB32);
    noAlpha.fill(Qt::black);
    EXPECT_TRUE(PinLauncher::shouldUseSystemWindowShadow(PointImage::fromPixels(noAlpha)));
    EXPECT_TRUE(PinLauncher::shouldUseSystemWindowShadow(PointImage()));
}
