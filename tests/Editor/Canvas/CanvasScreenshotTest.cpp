/*
 * Draws a canvas full of different annotations over a text background and checks single pixels of
 * what appears on top: selection handles, the marquee and the eraser rectangle. Each test brings
 * the canvas into a state, grabs it while that state lasts, and reads colours at y-up canvas
 * points. The grabs can also be written to a directory for viewing.
 */
#include "Editor/Canvas/CanvasTestSupport.h"
#include "Editor/Canvas/SelectionChrome.h"

#include "Editor/Annotations/ArrowAnnotation.h"
#include "Editor/Annotations/EllipseAnnotation.h"
#include "Editor/Annotations/MagnifierAnnotation.h"
#include "Editor/Annotations/NumberAnnotation.h"
#include "Editor/Annotations/RectAnnotation.h"
#include "Editor/Annotations/TextAnnotation.h"

#include <QLinearGradient>
#include <QPainter>

#include <numbers>

namespace {

PointImage scenery(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(236, 240, 246));
    gradient.setColorAt(1, QColor(180, 196, 220));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QColor(60, 70, 90));
    // Rows of text 28 pixels apart give the lens detail to magnify.
    for (int y = 30; y < size.height(); y += 28) {
        painter.drawText(20, y, QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipiscing elit"));
    }
    // The painter must let go first: Qt makes a full copy of an image that is copied while still
    // being painted on.
    painter.end();
    return PointImage::fromPixels(image);
}

void save(const QImage& image, const QString& name)
{
    // Files are written only if the variable names a directory; the pixel checks run either way.
    const QString dir = qEnvironmentVariable("VISTEL_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
}

QColor pixelAt(EditCanvasView& canvas, const QImage& shot, QPointF canvasPoint)
{
    return shot.pixelColor(canvas.canvasTransform().toWidget().map(canvasPoint).toPoint());
}

} // namespace

// Puts six annotations on a 520 x 360 canvas before each test. Their order in the list matters,
// because the tests address them by index: the rectangle is 0 and the badge is 3.
class CanvasScreenshotTest : public CanvasFixture {
protected:
    void SetUp() override
    {
        makeCanvas(QSizeF(520, 360));
        base = scenery(QSize(520, 360));
        canvas->setOverrideBaseImage(base);
        // Turned by pi / 12, which is 15 degrees, so the selection chrome is drawn around a
        // rotated shape.
        const auto rect = std::make_shared<RectAnnotation>(QRectF(40, 200, 160, 100), QColor(255, 59, 48), 4,
            ShapeFillMode::none, ShapeStrokeStyle::standard, RoughShapeStyle(), std::numbers::pi / 12);
        const auto ellipse = std::make_shared<EllipseAnnotation>(QRectF(300, 220, 150, 90), QColor(0, 122, 255), 4,
            ShapeFillMode::translucent, ShapeStrokeStyle::rounded, RoughShapeStyle());
        const auto arrow = std::make_shared<ArrowAnnotation>(
            QPointF(260, 60), QPointF(380, 160), QColor(255, 59, 48), 5, ArrowStyle::tapered);
        const auto badge = std::make_shared<NumberAnnotation>(
            QPointF(90, 90), QPointF(150, 150), std::nullopt, 1, QColor(255, 59, 48), 5);
        auto text = std::make_shared<TextAnnotation>(
            QStringLiteral("Check this"), QPointF(300, 110), QColor(0, 212, 106), 22);
        text->hasCallout = true;
        text->calloutTip = QPointF(260, 80);
        // The lens magnifies the same image the canvas shows, taken around (120, 40) and not
        // around its own centre.
        const auto lens = std::make_shared<MagnifierAnnotation>(
            QPointF(460, 60), 40, QColor(255, 204, 0), 3, 2, base, QPointF(120, 40));
        EditCanvasViewTestAccess::setAnnotations(*canvas, { rect, ellipse, arrow, badge, text, lens });
    }

    PointImage base;
};

TEST_F(CanvasScreenshotTest, SelectionHandlesAndHoverAreDrawn)
{
    EditCanvasViewTestAccess::select(*canvas, { 0 }, 0);
    // Ten points right of the badge's centre, so the badge is hovered while the rectangle stays
    // selected and both kinds of chrome are drawn at once.
    hover(QPointF(90 + 10, 90));
    const QImage shot = canvas->grab().toImage();
    save(shot, QStringLiteral("canvas-selection-hover"));
    const auto& selected = *canvas->annotations()[0];
    // Probed about 8.5 points away from the middle of the button, so the reading is not taken at
    // its very centre.
    const QColor button = pixelAt(*canvas, shot, SelectionChrome::deleteButtonRect(selected).center() + QPointF(6, 6));
    EXPECT_LT(button.lightness(), 80) << "the delete button's dark disc";
    ASSERT_TRUE(canvas->hoveredAnnotationIndex().has_value());
    EXPECT_EQ(*canvas->hoveredAnnotationIndex(), 3);
}

TEST_F(CanvasScreenshotTest, MarqueeAndEraserRectanglesAreDrawnWhileDragging)
{
    press(QPointF(20, 340));
    move(QPointF(150, 250));
    move(QPointF(250, 180));
    const QImage marquee = canvas->grab().toImage();
    save(marquee, QStringLiteral("canvas-marquee"));
    // The marquee spans x 20..250 and y 180..340, which reaches the rectangle but not the ellipse
    // starting at x = 300. The selection is already up to date before the button is released.
    EXPECT_EQ(canvas->selectedIndexes(), (std::set<int> { 0 }));
    release(QPointF(250, 180));

    canvas->setActiveTool(EditTool::eraser);
    press(QPointF(480, 340));
    move(QPointF(430, 300));
    const QImage eraser = canvas->grab().toImage();
    save(eraser, QStringLiteral("canvas-eraser"));
    // Inside the dragged area of 430..480 by 300..340, and above the ellipse, which ends at y =
    // 310.
    const QColor tint = pixelAt(*canvas, eraser, QPointF(455, 335));
    // Both ends of the background gradient, and its text, have more blue than red, so red can only
    // win through the tint.
    EXPECT_GT(tint.red(), tint.blue()) << "the eraser's red tint";
    release(QPointF(430, 300));
}
