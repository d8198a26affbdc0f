/*
 * Checks image and emoji annotations, which share their behaviour: a picture stretched over a
 * rectangle, rotatable about its centre, with style edits ignored. A two-tone picture shows
 * orientation after drawing and turning, while emoji are checked through the glyph cache and the
 * ink they leave on a rendered surface. Surface coordinates are y-up, so the first pixel rows of a
 * picture appear at the top of its rectangle.
 */
#include "Editor/Annotations/EmojiAnnotation.h"
#include "Editor/Annotations/EmojiGlyphRenderer.h"
#include "Editor/Annotations/ImageAnnotation.h"

#include "support/editor/AnnotationRendering.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using AnnotationRendering::at;
using AnnotationRendering::near;

namespace {

// Top half blue, bottom half green.
PointImage twoTone()
{
    QImage pixels(20, 20, QImage::Format_ARGB32_Premultiplied);
    pixels.fill(Qt::green);
    QPainter(&pixels).fillRect(QRect(0, 0, 20, 10), Qt::blue);
    return PointImage::fromPixels(pixels);
}

} // namespace

TEST(PictureAnnotationTest, ImageIsDrawnUprightAndStretched)
{
    const ImageAnnotation picture(twoTone(), QRectF(50, 50, 100, 40));
    // The square picture is stretched 5 times across and 2 times up, covering x from 50 to 150 and
    // y from 50 to 90, with the colour split at y = 70.
    const QImage image = AnnotationRendering::render(picture);
    EXPECT_TRUE(near(at(image, { 52, 88 }), Qt::blue));
    EXPECT_TRUE(near(at(image, { 148, 80 }), Qt::blue));
    EXPECT_TRUE(near(at(image, { 52, 52 }), Qt::green));
    EXPECT_TRUE(near(at(image, { 148, 60 }), Qt::green));
    EXPECT_TRUE(near(at(image, { 100, 95 }), Qt::white));
    EXPECT_TRUE(near(at(image, { 45, 70 }), Qt::white));
    EXPECT_TRUE(near(at(image, { 155, 70 }), Qt::white));

    // Turned by pi/2 about its centre (100, 70): the blue half now lies to the left.
    const auto turned = picture.withRotation(M_PI / 2);
    const QImage rotated = AnnotationRendering::render(*turned);
    // Half extents of 50 by 20 swap in the turn, so the picture now covers x from 80 to 120 and y
    // from 20 to 120. Points (100, 125) and (130, 70) fall just outside that.
    EXPECT_TRUE(near(at(rotated, { 85, 70 }), Qt::blue));
    EXPECT_TRUE(near(at(rotated, { 115, 70 }), Qt::green));
    EXPECT_TRUE(near(at(rotated, { 95, 115 }), Qt::blue)); // now 100 tall
    EXPECT_TRUE(near(at(rotated, { 100, 125 }), Qt::white));
    EXPECT_TRUE(near(at(rotated, { 130, 70 }), Qt::white));
}

TEST(PictureAnnotationTest, HitTestIsTheRectGrownByEight)
{
    const EmojiAnnotation emoji(QStringLiteral("A"), QRectF(0, 0, 40, 40));
    EXPECT_TRUE(emoji.containsPoint({ -8, 20 }));
    EXPECT_FALSE(emoji.containsPoint({ -9, 20 }));
    // The grown rectangle keeps square corners: (48, 48) is about 11.3 from the original corner
    // but only 8 along each axis, and it hits.
    EXPECT_TRUE(emoji.containsPoint({ 48, 48 }));

    const ImageAnnotation turned(twoTone(), QRectF(-50, -10, 100, 20), M_PI / 2);
    // The hit test follows the rotation. The 100 x 20 rectangle turned upright covers y from -50
    // to 50 and x from -10 to 10; without the turn the two results would be swapped.
    EXPECT_TRUE(turned.containsPoint({ 0, 45 }));
    EXPECT_FALSE(turned.containsPoint({ 45, 0 }));
}

TEST(PictureAnnotationTest, OnlyMovesResizesAndRotationsChangeThem)
{
    const EmojiAnnotation emoji(QStringLiteral("A"), QRectF(0, 0, 40, 40));
    const ImageAnnotation picture(twoTone(), QRectF(0, 0, 40, 40));
    // Both kinds are handled through base pointers, so the same expectations run against each
    // type's own overrides.
    for (const Annotation* a : { static_cast<const Annotation*>(&emoji), static_cast<const Annotation*>(&picture) }) {
        EXPECT_TRUE(*a->withColor(Qt::red) == *a);
        EXPECT_TRUE(*a->withLineWidth(9) == *a);
        EXPECT_TRUE(*a->withFontSize(9) == *a);
        EXPECT_TRUE(*a->withShapeStrokeStyle(ShapeStrokeStyle::handDrawn) == *a);
        EXPECT_TRUE(a->supportsRotation());
        EXPECT_EQ(a->withRotation(0.5)->rotation(), 0.5);
        EXPECT_EQ(a->translated({ 3, 4 })->boundingRect(), QRectF(3, 4, 40, 40));
        EXPECT_EQ(a->translated({ 3, 4 })->rotation(), a->rotation());
    }
    // Equality includes the string, not just the rectangle.
    EXPECT_FALSE(emoji == EmojiAnnotation(QStringLiteral("B"), QRectF(0, 0, 40, 40)));
}

TEST(PictureAnnotationTest, EmojiPicturesAreRenderedOncePerString)
{
    // The cache outlives a single test, so the count is compared with its value at the start
    // rather than with zero. Neither string below may have been rendered earlier in the process,
    // or the count would not rise.
    const int before = EmojiGlyphRenderer::cachedCount();
    const PointImage first = EmojiGlyphRenderer::image(QStringLiteral("\u270C"));
    const PointImage again = EmojiGlyphRenderer::image(QStringLiteral("\u270C"));
    // Equal cache keys show that the second call returned the stored pixels and not an identical
    // new rendering.
    EXPECT_EQ(first.pixels.cacheKey(), again.pixels.cacheKey());
    EXPECT_EQ(first.pointSize, QSizeF(128, 128));
    EXPECT_EQ(EmojiGlyphRenderer::cachedCount(), before + 1);
    EmojiGlyphRenderer::image(QStringLiteral("\u270C\U0001F3FD")); // with a skin tone: its own entry
    EXPECT_EQ(EmojiGlyphRenderer::cachedCount(), before + 2);
}

TEST(PictureAnnotationTest, EmojiGlyphIsDrawnInsideItsRect)
{
    // Any string works; a letter renders with every font.
    const EmojiAnnotation stamp(QStringLiteral("W"), QRectF(40, 40, 120, 120));
    const QImage image = AnnotationRendering::render(stamp);
    int dark = 0;
    int darkOutside = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            // Pixel rows count downward, but the rectangle spans 40 to 160 on a 200-point surface
            // and so maps onto itself when flipped; no conversion is needed.
            if (image.pixelColor(x, y).lightness() < 100) {
                (QRect(40, 40, 120, 120).contains(x, y) ? dark : darkOutside)++;
            }
        }
    }
    EXPECT_GT(dark, 200);
    EXPECT_EQ(darkOutside, 0);
    // A "W" is wider at its top than at its bottom: the glyph stands upright.
    auto rowInk = [&](double surfaceY) {
        int ink = 0;
        for (int x = 40; x < 160; ++x) {
            ink += at(image, { double(x), surfaceY }).lightness() < 100 ? 1 : 0;
        }
        return ink;
    };
    int top = -1;
    int bottom = -1;
    // Scans down from the upper edge for the first row with ink; the next loop scans up from the
    // lower edge. Each stops at its first find, because the result is then no longer negative.
    for (int y = 159; y >= 40 && top < 0; --y) {
        if (rowInk(y) > 0) {
            top = y;
        }
    }
    for (int y = 40; y < 160 && bottom < 0; ++y) {
        if (rowInk(y) > 0) {
            bottom = y;
        }
    }
    // Also fails when no ink was found, as both values are then -1.
    ASSERT_GT(top, bottom);
    // Extent of ink along x near the top and near the bottom of the glyph.
    auto span = [&](double surfaceY) {
        // These start values make a row without ink return -201, so an empty row can never pass as
        // the wider one.
        int lo = 200, hi = -1;
        for (int x = 40; x < 160; ++x) {
            if (at(image, { double(x), surfaceY }).lightness() < 100) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
        }
        return hi - lo;
    };
    // Measured two points in from each end, where the glyph's outermost, partly covered rows no
    // longer matter.
    EXPECT_GT(span(top - 2), span(bottom + 2));
}
