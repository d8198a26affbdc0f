/*
 * Checks how an editor capture is flattened into one image. The tests fill an Input with a base
 * and canvas bounds, add annotations, a shadow, a preset, a rotation or a preview, and pass it to
 * flatten, which gives no value when it has nothing to draw from. Results are judged by size,
 * sampled pixels or cache key. Annotation rectangles are y-up while pixelColor counts rows from
 * the top, so a sample point has to be flipped before it is compared with a rectangle.
 */
#include "Editor/Annotations/RectAnnotation.h"
#include "Editor/Window/EditorComposite.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Pixel and point sizes are passed separately because their ratio is the image's scale: 200 x 100
// pixels shown at 100 x 50 points makes a 2x image.
PointImage opaque(QSize pixels, QSizeF points, QColor color = Qt::white)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return PointImage(image, points);
}

// A window image whose top-left 6 px corner is transparent.
PointImage windowWithClearCorner()
{
    QImage image(100, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            image.setPixelColor(x, y, Qt::transparent);
        }
    }
    return PointImage(image, QSizeF(100, 60));
}

// The list is captured by value, so the shared pointers keep the annotations alive for as long as
// the painter function exists, even after the caller's temporary list is gone.
EditorComposite::AnnotationPainter drawing(std::vector<AnnotationPtr> annotations)
{
    return [annotations](QPainter& painter, const QRectF& bounds) {
        for (const AnnotationPtr& a : annotations) {
            a->drawApplyingTransforms(painter, bounds);
        }
    };
}

AnnotationPtr filledRect(QRectF rect)
{
    return std::make_shared<RectAnnotation>(
        rect, QColor(Qt::red), 4, ShapeFillMode::opaque, ShapeStrokeStyle::standard, RoughShapeStyle {});
}

TEST(EditorCompositeTest, APlainCaptureComesBackAsItIs)
{
    EditorComposite::Input input;
    input.base = opaque({ 200, 100 }, { 100, 50 });
    input.canvasBounds = QRectF(0, 0, 100, 50);
    const auto result = EditorComposite::flatten(input);
    ASSERT_TRUE(result.has_value());
    // Equal cache keys mean that both QImages share the same pixel data, so an input without
    // additions must be handed through and not redrawn into an equal copy.
    EXPECT_EQ(result->pixels.cacheKey(), input.base->pixels.cacheKey());
}

TEST(EditorCompositeTest, AnnotationsAreDrawnAtTheBasePixelSize)
{
    EditorComposite::Input input;
    input.base = opaque({ 200, 100 }, { 100, 50 });
    input.canvasBounds = QRectF(0, 0, 100, 50);
    input.hasAnnotations = true;
    // The top-left quarter of the canvas, y-up.
    input.drawAnnotations = drawing({ filledRect(QRectF(0, 25, 50, 25)) });
    const auto result = EditorComposite::flatten(input);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->pointSize, QSizeF(100, 50));
    EXPECT_EQ(result->pixels.size(), QSize(200, 100));
    // At 2 pixels per point, pixel (40, 20) is 20 points across and 10 down, which is y 40 in y-up
    // terms and inside the rectangle's 25 to 50. Pixel (160, 80) is at (80, 10), outside it.
    EXPECT_EQ(result->pixels.pixelColor(40, 20), QColor(Qt::red));
    EXPECT_EQ(result->pixels.pixelColor(160, 80), QColor(Qt::white));
    // The base itself is left untouched.
    EXPECT_EQ(input.base->pixels.pixelColor(40, 20), QColor(Qt::white));
}

TEST(EditorCompositeTest, CanvasBoundsScaleToTheImage)
{
    // An override image shown at half its size on the canvas.
    EditorComposite::Input input;
    input.base = opaque({ 400, 200 }, { 400, 200 });
    input.canvasBounds = QRectF(0, 0, 200, 100);
    input.hasAnnotations = true;
    input.drawAnnotations = drawing({ filledRect(QRectF(150, 0, 50, 50)) });
    const auto result = EditorComposite::flatten(input);
    ASSERT_TRUE(result.has_value());
    // The 200-wide canvas covers 400 pixels, so positions double. Pixel (350, 150) is canvas point
    // (175, 25), inside the rectangle; (250, 150) is (125, 25), left of its edge at 150.
    EXPECT_EQ(result->pixels.pixelColor(350, 150), QColor(Qt::red));
    EXPECT_EQ(result->pixels.pixelColor(250, 150), QColor(Qt::white));
}

TEST(EditorCompositeTest, AWindowsTransparentCornerStaysClear)
{
    EditorComposite::Input input;
    input.base = windowWithClearCorner();
    input.windowBaseImage = input.base;
    input.isWindowCapture = true;
    input.canvasBounds = QRectF(0, 0, 100, 60);
    input.hasAnnotations = true;
    // The rectangle covers the whole canvas, corner included, so the corner stays transparent only
    // if the drawing is limited by the window image's own alpha.
    input.drawAnnotations = drawing({ filledRect(QRectF(0, 0, 100, 60)) });
    const auto result = EditorComposite::flatten(input);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->pixels.pixelColor(1, 1).alpha(), 0);
    EXPECT_EQ(result->pixels.pixelColor(50, 30), QColor(Qt::red));
}

TEST(EditorCompositeTest, WindowShadowOnlyWithoutBeautifyAndRotationTurnsTheResult)
{
    EditorComposite::Input window;
    window.base = windowWithClearCorner();
    window.windowBaseImage = window.base;
    window.isWindowCapture = true;
    window.canvasBounds = QRectF(0, 0, 100, 60);
    window.windowShadowEnabled = true;
    window.windowShadowSize = 20;
    const auto shadowed = EditorComposite::flatten(window);
    ASSERT_TRUE(shadowed.has_value());
    EXPECT_GT(shadowed->pointSize.width(), 100);

    // The shadow settings stay as they were, so the preset alone accounts for the different size.
    window.beautifyPreset = BeautifyPreset::transparent();
    const auto framed = EditorComposite::flatten(window);
    ASSERT_TRUE(framed.has_value());
    EXPECT_NE(framed->pointSize, shadowed->pointSize);

    EditorComposite::Input turned;
    turned.base = opaque({ 300, 200 }, { 300, 200 });
    turned.canvasBounds = QRectF(0, 0, 300, 200);
    turned.rotation = ImageRotation::left;
    const auto result = EditorComposite::flatten(turned);
    ASSERT_TRUE(result.has_value());
    // A quarter turn swaps width and height.
    EXPECT_EQ(result->pixels.size(), QSize(200, 300));
}

TEST(EditorCompositeTest, NoBaseNoImageAndNoLiveGrab)
{
    EditorComposite::Input input;
    input.canvasBounds = QRectF(0, 0, 10, 10);
    EXPECT_FALSE(EditorComposite::flatten(input).has_value());
    // With every source absent there is no base, and the result is empty rather than a null image.
    EXPECT_FALSE(EditorComposite::resolveBase(std::nullopt, std::nullopt, std::nullopt, false, std::nullopt));

    const PointImage window = windowWithClearCorner();
    const PointImage snapshot = opaque({ 10, 10 }, { 10, 10 });
    // A window image counts only for a window capture.
    EXPECT_EQ(EditorComposite::resolveBase(std::nullopt, std::nullopt, window, false, snapshot)->pixels.cacheKey(),
        snapshot.pixels.cacheKey());
    EXPECT_EQ(EditorComposite::resolveBase(std::nullopt, std::nullopt, window, true, snapshot)->pixels.cacheKey(),
        window.pixels.cacheKey());

    // A preview replaces the base.
    input.previewImage = opaque({ 30, 40 }, { 30, 40 });
    // The input still has no base and its canvas is 10 x 10, so the 30 x 40 size can come only
    // from the preview.
    EXPECT_EQ(EditorComposite::flatten(input)->pixels.size(), QSize(30, 40));
}

} // namespace
