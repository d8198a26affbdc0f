/*
 * Renders small marked images through the beautify code and reads single pixels back, which pins
 * frame size, image placement, background fill, corner clipping and shadow. The helpers behind
 * render() are also tested on their own: the shadow source, the reusable corner mask, the
 * checkerboard and the asynchronous wallpaper loader. Drawing happens in points with y running up,
 * while QImage pixels count rows from the top, so many expected coordinates are flipped or scaled
 * by hand.
 */
#include "Editor/Beautify/BeautifyRenderer.h"

#include "Editor/Annotations/YUpSurface.h"
#include "Graphics/WindowEffects.h"
#include "support/TestSupport.h"

#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace BeautifyRenderer;

namespace {

// Red with a blue top-left pixel block, so a flip or a shift shows.
PointImage marked(QSize pixels, double scale)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    // The temporary painter is destroyed at the end of this statement, so nothing is painting on
    // the image any more when it is wrapped.
    QPainter(&image).fillRect(QRect(0, 0, 4, 4), Qt::blue);
    return PointImage::fromPixels(image, scale);
}

// Compares channel by channel, alpha included, so one channel being off by more than the tolerance
// is enough to fail.
bool near(QRgb a, QRgb b, int tolerance = 2)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

} // namespace

TEST(BeautifyRendererTest, ShadowPaddingSizesAndPlacesTheImage)
{
    // 100 x 50 points at 2 px per point, shadow 24: insets top 20, left 20,
    // bottom 26, right 20.
    const PointImage inner = marked({ 200, 100 }, 2);
    // The options are, in order: padding, wallpaper picture, shadow on or off, shadow size, inner
    // clip radius. Without a padding value the margins come from the shadow insets.
    const PointImage out = render(inner, BeautifyPreset::transparent(), { std::nullopt, std::nullopt, true, 24, {} });
    // In points the frame is 20 + 100 + 20 = 140 wide and 20 + 50 + 26 = 96 high; at 2 pixels per
    // point that gives 280 x 192.
    EXPECT_EQ(out.pixels.size(), QSize(280, 192));
    EXPECT_EQ(out.pointSize, QSizeF(140, 96));
    // Image origin (20, 26) points from the bottom left: pixel rows 40..139.
    EXPECT_EQ(out.pixels.pixel(40, 40), qRgb(0, 0, 255));
    EXPECT_EQ(out.pixels.pixel(44, 44), qRgb(255, 0, 0));
    // The last image pixel: column 40 + 200 - 1 and row 40 + 100 - 1.
    EXPECT_EQ(out.pixels.pixel(239, 139), qRgb(255, 0, 0));
    EXPECT_NE(out.pixels.pixel(39, 40), qRgb(0, 0, 255));
    EXPECT_NE(out.pixels.pixel(240, 139), qRgb(255, 0, 0));
    // The shadow is there, heavier below the image than above.
    EXPECT_GT(qAlpha(out.pixels.pixel(140, 150)), qAlpha(out.pixels.pixel(140, 29)));
    // Rows 150 and 29 both lie 11 rows outside the image, so the difference above comes from the
    // shadow's downward offset and not from distance. The floor of 30 rules out a shadow too faint
    // to see.
    EXPECT_GT(qAlpha(out.pixels.pixel(140, 150)), 30);
}

TEST(BeautifyRendererTest, PaddingCentresTheImage)
{
    const PointImage inner = marked({ 100, 60 }, 1);
    struct Case {
        double padding;
        QSize size;
        QPoint blueAt;
    };
    // An explicit padding replaces the shadow insets and is equal on all sides, even with the
    // shadow on: 100 + 2 * 64 = 228 and 60 + 2 * 64 = 188. A negative padding counts as zero.
    const Case cases[]
        = { { 64, { 228, 188 }, { 64, 64 } }, { -5, { 100, 60 }, { 0, 0 } }, { 0, { 100, 60 }, { 0, 0 } } };
    for (const Case& c : cases) {
        const PointImage out
            = render(inner, BeautifyPreset::transparent(), { c.padding, std::nullopt, true, 24, std::nullopt });
        EXPECT_EQ(out.pixels.size(), c.size) << c.padding;
        EXPECT_EQ(out.pixels.pixel(c.blueAt), qRgb(0, 0, 255)) << c.padding;
    }
}

TEST(BeautifyRendererTest, ShadowSizeIsClamped)
{
    const PointImage inner = marked({ 100, 60 }, 1);
    struct Case {
        double given;
        double used;
    };
    // Finite sizes are limited to 6..60, while infinity and NaN both become 24; infinity does not
    // turn into the upper limit.
    const Case cases[] = { { 3, 6 }, { 100, 60 }, { INFINITY, 24 }, { NAN, 24 }, { 30, 30 } };
    for (const Case& c : cases) {
        EXPECT_EQ(clampedShadowSize(c.given), c.used);
        const auto pad = WindowEffects::shadowPadding(c.used);
        // The raw size is passed in and the expected margins use the clamped one, so this also
        // proves that render() clamps for itself.
        const PointImage out
            = render(inner, BeautifyPreset::transparent(), { std::nullopt, std::nullopt, true, c.given, {} });
        EXPECT_EQ(out.pixels.size(), QSize(100 + int(pad.left + pad.right), 60 + int(pad.top + pad.bottom))) << c.given;
    }
}

TEST(BeautifyRendererTest, TransparentAndPictureLessWallpaperKeepAlpha)
{
    QImage pixels(40, 30, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(QColor(0, 128, 0, 128));
    const PointImage inner(pixels, { 40, 30 });
    for (const BeautifyPreset& preset : { BeautifyPreset::transparent(), BeautifyPreset::wallpaper() }) {
        // A wallpaper preset without a picture paints no background, just like transparent. The
        // padding of 10 turns 40 x 30 into 60 x 50.
        const PointImage out = render(inner, preset, { 10.0, std::nullopt, false, 24, std::nullopt });
        ASSERT_EQ(out.pixels.size(), QSize(60, 50));
        EXPECT_EQ(qAlpha(out.pixels.pixel(0, 0)), 0) << preset.id.toStdString();
        EXPECT_EQ(qAlpha(out.pixels.pixel(59, 49)), 0);
        // Taking off the padding of 10, (30, 25) is pixel (20, 15) of the input. Exact equality
        // means that nothing was blended underneath it.
        EXPECT_EQ(out.pixels.pixel(30, 25), pixels.pixel(20, 15)); // translucency kept
    }
}

TEST(BeautifyRendererTest, GradientRunsFromBottomRightToTopLeft)
{
    const BeautifyPreset graphite = *BeautifyPreset::preset(QStringLiteral("graphite"));
    // The large padding keeps the 20-pixel image in the middle, so all four corners show bare
    // gradient.
    const PointImage out = render(marked({ 20, 20 }, 1), graphite, { 100.0, std::nullopt, false, 24, std::nullopt });
    ASSERT_EQ(out.pixels.size(), QSize(220, 220));
    EXPECT_TRUE(near(out.pixels.pixel(219, 219), graphite.startColor.rgb(), 3));
    EXPECT_TRUE(near(out.pixels.pixel(0, 0), graphite.endColor.rgb(), 3));
    // Bottom-left and top-right lie on the middle line.
    EXPECT_TRUE(near(out.pixels.pixel(0, 219), out.pixels.pixel(219, 0), 3));
    // Without this check a flat fill in one colour would satisfy the comparison of the two middle
    // corners.
    EXPECT_FALSE(near(out.pixels.pixel(0, 219), graphite.startColor.rgb(), 3));
}

TEST(BeautifyRendererTest, WallpaperFillsAspectFilledAndUpright)
{
    // 100 x 50 picture: top half yellow, bottom half blue, left quarter lighter.
    QImage picture(100, 50, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::blue);
    QPainter(&picture).fillRect(QRect(0, 0, 100, 25), Qt::yellow);
    QPainter(&picture).fillRect(QRect(0, 0, 20, 50), Qt::white);
    const PointImage out = render(marked({ 10, 10 }, 1), BeautifyPreset::wallpaper(),
        { 45.0, PointImage::fromPixels(picture), false, 24, std::nullopt });
    // The frame is 10 + 2 * 45 = 100 pixels square. The scaled picture is 100 pixels too wide and
    // loses 50 on each side, more than the 40 covered by the white strip.
    ASSERT_EQ(out.pixels.size(), QSize(100, 100));
    // Scaled by 2 to 200 x 100 and centred: the white strip (0..40) is cut off.
    EXPECT_EQ(out.pixels.pixel(2, 2), qRgb(255, 255, 0));
    EXPECT_EQ(out.pixels.pixel(2, 97), qRgb(0, 0, 255));
    EXPECT_EQ(out.pixels.pixel(97, 2), qRgb(255, 255, 0));
}

TEST(BeautifyRendererTest, InnerClipRadiusCutsCorners)
{
    const PointImage inner = marked({ 100, 50 }, 1);
    const PointImage square
        = render(inner, BeautifyPreset::transparent(), { 0.0, std::nullopt, false, 24, std::nullopt });
    EXPECT_EQ(square.pixels.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(square.pixels.pixel(99, 49), qRgb(255, 0, 0));
    // A radius of 1000 is limited to half the shorter side, 25 points here, which makes the two
    // ends semicircles.
    const PointImage stadium = render(inner, BeautifyPreset::transparent(), { 0.0, std::nullopt, false, 24, 1000.0 });
    EXPECT_EQ(qAlpha(stadium.pixels.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(stadium.pixels.pixel(99, 49)), 0);
    EXPECT_EQ(qAlpha(stadium.pixels.pixel(8, 2)), 0); // outside a 25-point circle corner
    EXPECT_EQ(stadium.pixels.pixel(50, 25), qRgb(255, 0, 0));
    // The rounded corners reach only 25 points in from each end, so the middle of the top edge
    // stays solid.
    EXPECT_EQ(stadium.pixels.pixel(50, 0), qRgb(255, 0, 0));
    const auto small = shadowSource(inner.pixels, inner.pointSize, 4.0);
    ASSERT_TRUE(small);
    EXPECT_EQ(qAlpha(small->pixel(0, 0)), 0);
    EXPECT_EQ(small->pixel(8, 2), qRgb(255, 0, 0)); // inside the 4-point corner's reach
    // A point size with a zero side yields no image at all, so callers must check the result
    // before using it.
    EXPECT_FALSE(shadowSource(inner.pixels, QSizeF(0, 50), 4.0));
}

TEST(BeautifyRendererTest, ShadowSourceMatchesClippingWithAWholeMask)
{
    // Cutting only the corner squares gives what the whole mask gives, up to
    // the rounding of the antialiased edge.
    struct Case {
        QSize pixels;
        QSizeF points;
        double radius;
    };
    // The cases cover two pixels per point, odd pixel sizes with a fractional radius, and a radius
    // of zero, where no corner is cut.
    const Case cases[] = {
        { { 400, 240 }, { 200, 120 }, 12 }, { { 301, 157 }, { 301, 157 }, 7.5 }, { { 400, 240 }, { 200, 120 }, 0 },
        { { 120, 60 }, { 60, 30 }, 14 }, // corners meet: the whole mask is used
    };
    for (const Case& c : cases) {
        QImage bitmap(c.pixels, QImage::Format_ARGB32_Premultiplied);
        // With an opaque fill, the alpha left after clipping is the mask's coverage, so comparing
        // alpha alone is enough.
        bitmap.fill(QColor(20, 160, 90));
        const auto cut = shadowSource(bitmap, c.points, c.radius);
        ASSERT_TRUE(cut);
        QImage expected = bitmap.copy();
        QPainter painter(&expected);
        // QTransform products apply the left factor first: points are flipped to run downwards,
        // then scaled to pixels, for example by 400 / 200 = 2.
        painter.setTransform(YUpSurface::transform(c.points.height(), 1.0)
            * QTransform::fromScale(c.pixels.width() / c.points.width(), c.pixels.height() / c.points.height()));
        CornerMask mask;
        mask.clip(painter, QRectF(QPointF(0, 0), c.points), c.radius);
        painter.end();
        int worst = 0;
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                // Keeping only the largest difference gives one failure per case instead of one
                // for every pixel.
                worst = std::max(worst, std::abs(qAlpha(cut->pixel(x, y)) - qAlpha(expected.pixel(x, y))));
            }
        }
        EXPECT_LE(worst, 2) << c.pixels.width() << " " << c.radius; // antialiasing rounding only
        EXPECT_EQ(bitmap.pixel(0, 0), qRgb(20, 160, 90)); // the input is left alone
    }
}

TEST(BeautifyRendererTest, EmptyImageComesBackUnframed)
{
    const PointImage empty(QImage(), QSizeF(0, 0));
    // An image without pixels is returned without a background or margins, even though the default
    // options are in force.
    const PointImage out = render(empty, BeautifyPreset::transparent(), {});
    EXPECT_TRUE(out.pixels.isNull());
}

TEST(BeautifyRendererTest, CheckerboardStartsAtTheBottomLeft)
{
    QImage image(56, 28, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter;
    // begin() sets the painter up with y running upwards, so the checkerboard's row 0 covers the
    // bottom image rows, 14 to 27.
    ASSERT_TRUE(YUpSurface::begin(painter, image));
    drawCheckerboard(painter, QRectF(0, 0, 50, 28), 14);
    painter.end();
    const QRgb light = qRgb(224, 224, 224);
    const QRgb dark = qRgb(184, 184, 184);
    EXPECT_TRUE(near(image.pixel(1, 27), light)); // row 0, column 0
    EXPECT_TRUE(near(image.pixel(15, 27), dark));
    EXPECT_TRUE(near(image.pixel(1, 0), dark)); // row 1
    // Three cells of 14 cover 42 points, so the fourth column is cut to 8. Row 0 plus column 3 is
    // odd, which makes it dark.
    EXPECT_TRUE(near(image.pixel(48, 20), dark)); // the cut fourth column
    EXPECT_EQ(qAlpha(image.pixel(52, 20)), 0);
}

TEST(BeautifyRendererTest, CornerMaskIsReusedUntilSomethingChanges)
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    CornerMask mask;
    // Each pass uses a fresh painter and a refilled image but the same geometry, so the mask must
    // be built once and then reused across painters.
    for (int i = 0; i < 3; ++i) {
        image.fill(Qt::red);
        QPainter painter(&image);
        mask.clip(painter, QRectF(5, 5, 30, 30), 10);
    }
    EXPECT_EQ(mask.rebuildCount(), 1);
    EXPECT_EQ(qAlpha(image.pixel(2, 20)), 0); // outside the rect
    // This pixel lies inside the rect, but about 12 pixels from the corner's centre at (15, 15),
    // beyond the radius of 10.
    EXPECT_EQ(qAlpha(image.pixel(6, 6)), 0); // rounded-off corner
    EXPECT_EQ(image.pixel(20, 20), qRgb(255, 0, 0));
    QPainter painter(&image);
    // The new radius alone forces the second build; the changed scale and rect then force the
    // third.
    mask.clip(painter, QRectF(5, 5, 30, 30), 8);
    painter.scale(2, 2);
    mask.clip(painter, QRectF(0, 0, 15, 15), 8);
    EXPECT_EQ(mask.rebuildCount(), 3);
}

TEST(BeautifyRendererTest, WallpaperDecodesOncePerPathForConcurrentRequests)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("desk.png");
    // Wider than the loader's limit, so the picture is scaled down to 2560 wide with its
    // proportions kept: 1000 * 2560 / 3000 = 853.3, giving 853.
    QImage big(3000, 1000, QImage::Format_RGB32);
    big.fill(Qt::darkCyan);
    ASSERT_TRUE(big.save(path));

    QObject context;
    std::vector<std::optional<PointImage>> results;
    std::vector<int> order;
    loadWallpaperImage(path, &context, [&](std::optional<PointImage> image) {
        order.push_back(1);
        results.push_back(image);
    });
    loadWallpaperImage(path, &context, [&](std::optional<PointImage> image) {
        order.push_back(2);
        results.push_back(image);
    });
    // The callbacks write into local variables by reference, so nothing may be read before both
    // have run.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int> { 1, 2 }));
    ASSERT_TRUE(results[0] && results[1]);
    EXPECT_EQ(results[0]->pixels.size(), QSize(2560, 853));
    EXPECT_EQ(results[0]->pointSize, QSizeF(2560, 853));
    // Copies of a QImage that share their data have the same cacheKey, whereas two separate
    // decodes would give two different keys.
    EXPECT_EQ(results[0]->pixels.cacheKey(), results[1]->pixels.cacheKey()); // one decode

    // A missing file and an absent path must both still call back, with an empty result, or a
    // caller would wait for ever.
    std::vector<std::optional<PointImage>> missing;
    loadWallpaperImage(dir.filePath("gone.png"), &context, [&](auto image) { missing.push_back(image); });
    loadWallpaperImage(std::nullopt, &context, [&](auto image) { missing.push_back(image); });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return missing.size() == 2; }));
    EXPECT_FALSE(missing[0]);
    EXPECT_FALSE(missing[1]);
}
