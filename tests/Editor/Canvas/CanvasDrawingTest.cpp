/*
 * Renders the editing canvas to pixels, either by flattening its annotations onto a base image or
 * by grabbing the widget, and compares colours at chosen points. Canvas points count y upward
 * while image rows count from the top, so a probe in canvas points is converted first: by at() for
 * a flattened image, by the canvas transform for a grab. Annotations are put in directly through
 * the test access class instead of being drawn with the mouse. The container tests build their own
 * canvas and check how the frame around it sizes, places and clips it.
 */
#include "Editor/Canvas/BeautifyContainerView.h"
#include "Editor/Canvas/CanvasTestSupport.h"

#include "Editor/Annotations/ArrowAnnotation.h"
#include "Editor/Annotations/RectAnnotation.h"
#include "Editor/Annotations/SpotlightAnnotation.h"

#include <QImage>

#include <cmath>

namespace {

// Pixel size and point size are given apart so that a dense image can be modelled: 800 x 600
// pixels over 400 x 300 points is two pixels per point.
PointImage filled(QSize pixels, QSizeF points, QColor color)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return PointImage(image, points);
}

// The opaque fill lets a probe well inside the rectangle be compared for exact equality with the
// colour.
AnnotationPtr box(QRectF r, QColor color)
{
    return std::make_shared<RectAnnotation>(
        r, color, 4, ShapeFillMode::opaque, ShapeStrokeStyle::standard, RoughShapeStyle());
}

// The pixel under a y-up point of an image of the given point height.
QColor at(const QImage& image, QPointF p, double pointHeight)
{
    // The scale comes from the height alone, so both axes must have the same density. With 600
    // rows for 300 points it is 2, and point (125, 125) lands on pixel (250, 350).
    const double scale = image.height() / pointHeight;
    // The y of the point must be above 0: at 0 the row would equal the image height, one past the
    // last row.
    return image.pixelColor(int(p.x() * scale), int((pointHeight - p.y()) * scale));
}

// The canvas's y-up origin inside its container (Qt counts from the top).
QPoint yUpOrigin(const QWidget& canvas)
{
    // With a container 346 high and a canvas 300 high placed 20 from the top, the y-up origin is
    // 346 - 20 - 300 = 26.
    return QPoint(canvas.x(), canvas.parentWidget()->height() - canvas.y() - canvas.height());
}

void saveScreenshot(const QImage& image, const QString& name)
{
    // With the variable unset or empty nothing is written. The result of the save is ignored, so a
    // failed write does not fail the test.
    const QString dir = qEnvironmentVariable("VISTEL_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
}

} // namespace

using CanvasDrawingTest = CanvasFixture;

TEST_F(CanvasDrawingTest, FlattenKeepsThePixelDensityAndDrawsOnlyCommittedAnnotations)
{
    // Twice as many pixels as points on each axis, so a flatten that worked at one pixel per point
    // would give itself away by a 400 x 300 result.
    const PointImage base = filled(QSize(800, 600), QSizeF(400, 300), Qt::white);
    EditCanvasViewTestAccess::setAnnotations(*canvas, { box(QRectF(100, 100, 50, 50), Qt::blue) });
    EditCanvasViewTestAccess::select(*canvas, { 0 }, 0); // handles must not show in the output
    const auto flat = canvas->compositeImage(base, {});
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->pixels.size(), QSize(800, 600));
    EXPECT_EQ(flat->pointSize, QSizeF(400, 300));
    EXPECT_EQ(at(flat->pixels, QPointF(125, 125), 300), QColor(Qt::blue));
    // This point is 20 to the right of the box, well past its stroke, so any colour but white here
    // would have to come from something other than the box.
    EXPECT_EQ(at(flat->pixels, QPointF(170, 125), 300), QColor(Qt::white)) << "no selection chrome";
    EXPECT_FALSE(canvas->compositeImage(std::nullopt, {}));
}

TEST_F(CanvasDrawingTest, SpotlightDimsEverythingOutsideItsHolesAfterTheAnnotations)
{
    const PointImage base = filled(QSize(400, 300), QSizeF(400, 300), Qt::white);
    // Two spotlights share one dimming layer. If each dimmed the picture on its own, the second
    // would darken the hole of the first and the white checks below would fail.
    EditCanvasViewTestAccess::setAnnotations(*canvas,
        { std::make_shared<SpotlightAnnotation>(QRectF(10, 10, 50, 50)), box(QRectF(200, 200, 40, 40), Qt::green),
            std::make_shared<SpotlightAnnotation>(QRectF(100, 10, 50, 50)) });
    const QImage flat = canvas->compositeImage(base, {})->pixels;
    EXPECT_EQ(at(flat, QPointF(30, 30), 300), QColor(Qt::white));
    EXPECT_EQ(at(flat, QPointF(120, 30), 300), QColor(Qt::white));
    // White has lightness 255 and the box has green 255, so a limit of 200 demands visible dimming
    // without pinning down its exact strength.
    EXPECT_LT(at(flat, QPointF(300, 100), 300).lightness(), 200);
    EXPECT_LT(at(flat, QPointF(220, 220), 300).green(), 200) << "the box outside both holes is dimmed too";
}

TEST_F(CanvasDrawingTest, FlattenTurnsWithTheImageRotation)
{
    const PointImage base = filled(QSize(400, 300), QSizeF(400, 300), Qt::white);
    canvas->rotateImage(false);
    // The rectangle is given in the unturned 400 x 300 space even though the turn has already
    // happened; flattening turns it together with the image.
    EditCanvasViewTestAccess::setAnnotations(*canvas, { box(QRectF(0, 0, 40, 40), Qt::blue) });
    const auto flat = canvas->compositeImage(base, {});
    ASSERT_TRUE(flat);
    // A quarter turn swaps width and height. The pixel probed next is 10 in from the right and
    // bottom edges, well inside the turned 40 x 40 box.
    EXPECT_EQ(flat->pixels.size(), QSize(300, 400));
    // Bottom-left turns to bottom-right.
    EXPECT_EQ(flat->pixels.pixelColor(290, 390), QColor(Qt::blue));
}

TEST_F(CanvasDrawingTest, TransparentBaseGetsACheckerboardOnlyWhenAsked)
{
    QImage clear(400, 300, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined content, so it must be filled even to be transparent.
    clear.fill(Qt::transparent);
    canvas->setOverrideBaseImage(PointImage::fromPixels(clear));
    const QImage withBoard = canvas->grab().toImage();
    EXPECT_EQ(withBoard.pixelColor(3, 3).alpha(), 255);
    canvas->setDrawsTransparencyBackdrop(false);
    const QImage without = canvas->grab().toImage();
    // Only a difference is asked for, since the colour seen without the board is not this test's
    // concern.
    EXPECT_NE(without.pixelColor(3, 3), withBoard.pixelColor(3, 3));
}

TEST(BeautifyContainerViewTest, GrowsByTheShadowPaddingAndClampsTheShadowSize)
{
    // The canvas lives on the heap and is not deleted here: yUpOrigin counts on it having a parent
    // widget, and Qt deletes child widgets together with their parent.
    auto* canvas = new EditCanvasView(QSizeF(400, 300));
    BeautifyContainerView container(canvas);
    EXPECT_EQ(container.size(), QSize(400, 300));
    EXPECT_EQ(canvas->pos(), QPoint(0, 0));
    container.setBeautify(BeautifyPreset::primaryPresets()[2]);
    // The preset adds 20 on the left, right and top and 26 below: 400 + 40 = 440 and 300 + 20 + 26
    // = 346.
    EXPECT_EQ(container.size(), QSize(440, 346));
    // The shadow falls downward, so the larger inset is below the canvas.
    EXPECT_EQ(yUpOrigin(*canvas), QPoint(20, 26));
    EXPECT_FALSE(canvas->drawsTransparencyBackdrop());

    // Sizes are held between 6 and 60. NaN needs a fallback of its own, 24, because it compares
    // false with both limits and would slip through a plain clamp. It comes last, so the checks
    // below run with 24 stored.
    for (const auto& [input, stored] : { std::pair { 2.0, 6.0 }, { 80.0, 60.0 }, { std::nan(""), 24.0 } }) {
        container.applyShadowSize(input);
        EXPECT_EQ(container.shadowSize(), stored) << input;
    }
    canvas->rotateImage(true);
    // The container is told of the turn explicitly. Its padding stays the same around the new 300
    // x 400 canvas, giving 340 x 446.
    container.canvasSizeDidChange();
    EXPECT_EQ(container.innerImageSize(), QSizeF(300, 400));
    EXPECT_EQ(container.size(), QSize(340, 446));
    EXPECT_EQ(yUpOrigin(*canvas), QPoint(20, 26));

    container.setBeautify(std::nullopt);
    EXPECT_EQ(container.size(), QSize(300, 400));
    EXPECT_TRUE(canvas->drawsTransparencyBackdrop());
}

TEST(BeautifyContainerViewTest, CornerClipKeepsTheBackgroundOutsideAndAnAntialiasedEdge)
{
    auto* canvas = new EditCanvasView(QSizeF(200, 150));
    canvas->setOverrideBaseImage(filled(QSize(200, 150), QSizeF(200, 150), QColor(0, 0, 255)));
    BeautifyContainerView container(canvas);
    const BeautifyPreset preset = BeautifyPreset::primaryPresets()[2];
    container.setBeautify(preset);
    // Set after the preset so that 20 is the last radius given, which the distances below rely on.
    canvas->setBeautifyCornerRadius(20);
    container.show();
    const QImage shot = container.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    saveScreenshot(shot, QStringLiteral("canvas-corner-clip"));
    // Taken as Qt gives it, counted from the top, because the grabbed image counts the same way.
    const QPoint origin = canvas->pos();
    // The very corner shows the container's background, not a hole.
    const QColor corner = shot.pixelColor(origin + QPoint(1, 1));
    // The corner arc is centred at (20, 20). Pixel (1, 1) is about 26.9 away from there, beyond
    // the radius of 20, so it lies outside the clip.
    EXPECT_EQ(corner.alpha(), 255);
    EXPECT_NE(corner, QColor(0, 0, 255));
    // The middle is the image.
    EXPECT_EQ(shot.pixelColor(origin + QPoint(100, 75)), QColor(0, 0, 255));
    // Along the diagonal, the rounded edge blends image and background.
    bool blended = false;
    // The arc crosses the diagonal at 20 - 20 / sqrt(2), about 5.9, so steps 2 to 11 are sure to
    // pass over the edge.
    for (int d = 2; d < 12; ++d) {
        const QColor c = shot.pixelColor(origin + QPoint(d, d));
        if (c.blue() > 0 && c != QColor(0, 0, 255) && c.blue() < 250) {
            blended = true;
        }
    }
    EXPECT_TRUE(blended);
}

TEST_F(CanvasDrawingTest, TheScreenFollowsEveryChangeOfTheDrawing)
{
    canvas->setOverrideBaseImage(filled(QSize(400, 300), QSizeF(400, 300), Qt::white));
    EditCanvasViewTestAccess::setAnnotations(*canvas, { box(QRectF(100, 100, 40, 40), Qt::blue) });
    // Grabs anew on each call, so a drawing left over from before a change would be noticed.
    const auto shown = [this](QPointF p) {
        return canvas->grab().toImage().pixelColor(canvas->canvasTransform().toWidget().map(p).toPoint());
    };
    EXPECT_EQ(shown(QPointF(120, 120)), QColor(Qt::blue));
    EditCanvasViewTestAccess::select(*canvas, { 0 }, 0);
    // Each key press moves the box by one point, so its span goes from 100..140 to 160..200: point
    // 120 is uncovered and point 180 covered.
    for (int i = 0; i < 60; ++i) {
        key(Qt::Key_Right);
    }
    EXPECT_EQ(shown(QPointF(120, 120)), QColor(Qt::white));
    EXPECT_EQ(shown(QPointF(180, 120)), QColor(Qt::blue));
    ASSERT_TRUE(canvas->undo());
    // After one undo the box spans 159..199 and still covers 180. Had the sixty presses been one
    // step, it would be back at 100..140 and this point white.
    EXPECT_EQ(shown(QPointF(180, 120)), QColor(Qt::blue)) << "one step back is one point";
    canvas->beginSpotlightBrightnessAdjustment();
    canvas->updateSpotlightBackgroundBrightness(0);
    EditCanvasViewTestAccess::setAnnotations(*canvas, { std::make_shared<SpotlightAnnotation>(QRectF(0, 0, 10, 10)) });
    canvas->update();
    EXPECT_LT(shown(QPointF(200, 200)).lightness(), 10) << "full dimming outside the spotlight";
}

TEST_F(CanvasDrawingTest, AnEditedSelectionStaysBetweenTheAnnotationsBelowAndAboveIt)
{
    canvas->setOverrideBaseImage(filled(QSize(400, 300), QSizeF(400, 300), Qt::white));
    // List order is stacking order, later over earlier. Red covers 40..140, blue 100..200 and
    // green 160..260 on both axes, so blue overlaps each of the others.
    EditCanvasViewTestAccess::setAnnotations(*canvas,
        { box(QRectF(40, 40, 100, 100), Qt::red), box(QRectF(100, 100, 100, 100), Qt::blue),
            box(QRectF(160, 160, 100, 100), Qt::green) });
    const auto shown = [this](QPointF p) {
        return canvas->grab().toImage().pixelColor(canvas->canvasTransform().toWidget().map(p).toPoint());
    };
    EditCanvasViewTestAccess::select(*canvas, { 1 }, 1);
    for (int i = 0; i < 10; ++i) {
        key(Qt::Key_Right);
        // The probe travels with the blue box. It reaches 129 at most, still over the red box,
        // which ends at 140.
        EXPECT_EQ(shown(QPointF(120 + i, 120)), QColor(Qt::blue)) << "over the red one below, step " << i;
        EXPECT_EQ(shown(QPointF(190, 190)), QColor(Qt::green)) << "under the green one above, step " << i;
    }
    // Ten steps put the blue box's left edge at 110; even with its stroke it no longer reaches
    // 105.
    EXPECT_EQ(shown(QPointF(105, 120)), QColor(Qt::red)) << "the red one shows where the blue one left";

    // Let go and add one: both end up in the drawing as a fresh canvas draws it.
    EditCanvasViewTestAccess::select(*canvas, {}, std::nullopt);
    const QImage before = canvas->grab().toImage();
    auto list = canvas->annotations();
    list.push_back(box(QRectF(20, 200, 60, 60), Qt::black));
    EditCanvasViewTestAccess::setAnnotations(*canvas, list);
    canvas->update();
    const QImage after = canvas->grab().toImage();
    EXPECT_NE(after, before);
    EditCanvasView fresh(QSizeF(400, 300));
    fresh.setOverrideBaseImage(filled(QSize(400, 300), QSizeF(400, 300), Qt::white));
    EditCanvasViewTestAccess::setAnnotations(fresh, list);
    // The sizes must match, as images of different size never compare equal.
    fresh.resize(canvas->size());
    // The fresh canvas has no earlier drawing to reuse, so equal images show that nothing from the
    // edit lingers in the first one.
    EXPECT_EQ(fresh.grab().toImage(), after);
}
