/*
 * Shows real canvas widgets, grabs them as images and checks a few telling pixels, optionally
 * saving each grab as a PNG for viewing by eye. One test puts a single canvas in a beautify
 * container and switches it through gradient, wallpaper and transparent backgrounds. The other
 * draws a selected arrow under a light and a dark application palette.
 */
#include "Editor/Canvas/BeautifyContainerView.h"
#include "Editor/Canvas/CanvasTestSupport.h"

#include "Editor/Annotations/ArrowAnnotation.h"
#include "Editor/Annotations/NumberAnnotation.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPalette>

namespace {

PointImage windowCapture()
{
    QImage image(360, 240, QImage::Format_RGB32);
    QPainter painter(&image);
    // A new QImage has undefined contents, so the whole area is filled before anything is drawn on
    // it.
    painter.fillRect(image.rect(), QColor(250, 250, 252));
    painter.fillRect(QRect(0, 0, 360, 28), QColor(225, 228, 234));
    painter.setPen(QColor(50, 60, 80));
    for (int y = 60; y < 240; y += 24) {
        painter.drawText(16, y, QStringLiteral("A line of the captured window"));
    }
    painter.end();
    return PointImage::fromPixels(image);
}

PointImage desktopPicture()
{
    QImage image(640, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 400);
    sky.setColorAt(0, QColor(40, 90, 160));
    sky.setColorAt(1, QColor(230, 140, 80));
    painter.fillRect(image.rect(), sky);
    painter.end();
    return PointImage::fromPixels(image);
}

void save(const QImage& image, const QString& name)
{
    // Without this variable nothing is written and the pixel checks still run. The directory must
    // already exist, because QImage::save() does not create one.
    const QString dir = qEnvironmentVariable("VISTEL_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
}

} // namespace

TEST(BeautifyScreenshotTest, GradientWallpaperAndTransparentFramesAroundTheCanvas)
{
    auto* canvas = new EditCanvasView(QSizeF(360, 240));
    canvas->setOverrideBaseImage(windowCapture());
    canvas->setBeautifyCornerRadius(10);
    EditCanvasViewTestAccess::setAnnotations(*canvas,
        { std::make_shared<ArrowAnnotation>(
              QPointF(60, 60), QPointF(200, 150), QColor(255, 59, 48), 5, ArrowStyle::tapered),
            std::make_shared<NumberAnnotation>(
                QPointF(260, 80), std::nullopt, std::nullopt, 1, QColor(0, 122, 255), 6) });
    BeautifyContainerView container(canvas);
    container.show();

    struct Case {
        BeautifyPreset preset;
        double shadow;
        const char* name;
    };
    // Index 2 is the first gradient, since transparent and wallpaper lead the primary presets. Its
    // shadow of 60 is the largest size that clamping lets through.
    const Case cases[] = {
        { BeautifyPreset::primaryPresets()[2], 60, "beautify-gradient" },
        { BeautifyPreset::wallpaper(), 24, "beautify-wallpaper" },
        { BeautifyPreset::transparent(), 24, "beautify-transparent" },
    };
    for (const Case& c : cases) {
        // One container serves all cases, so each background also has to replace the previous one
        // completely.
        container.setBeautify(c.preset);
        container.applyShadowSize(c.shadow);
        if (c.preset.isWallpaper) {
            // The colour has to be sampled before the picture is set. Pixel (2, 2) lies in the
            // margin outside the canvas, where only the background shows.
            const QColor before = container.grab().toImage().pixelColor(2, 2);
            container.setWallpaperImage(desktopPicture());
            EXPECT_NE(container.grab().toImage().pixelColor(2, 2), before) << "the picture shows once it arrives";
        }
        const QImage shot = container.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        save(shot, QString::fromLatin1(c.name));
        // QRect::bottomLeft() is the last row inside the canvas, so adding 6 lands six pixels
        // below it, at half the canvas width. Sampling the edge in the same row cancels out
        // backgrounds that change from top to bottom.
        const QPoint below = canvas->geometry().bottomLeft() + QPoint(canvas->width() / 2, 6);
        // The shadow darkens the background just below the canvas, against the same row's edge.
        EXPECT_LT(shot.pixelColor(below).lightness(), shot.pixelColor(1, below.y()).lightness()) << c.name;
    }
}

TEST(BeautifyScreenshotTest, SelectionInDarkAndLightPalettes)
{
    // The palette belongs to the whole application, so it is put back at the end to keep later
    // tests unaffected.
    const QPalette original = QApplication::palette();
    for (const bool dark : { false, true }) {
        QPalette palette = original;
        if (dark) {
            palette.setColor(QPalette::Window, QColor(40, 40, 44));
            palette.setColor(QPalette::WindowText, Qt::white);
            palette.setColor(QPalette::Highlight, QColor(10, 132, 255));
        }
        // Set before the canvas is created, so the widget starts out with the palette under test.
        QApplication::setPalette(palette);
        EditCanvasView canvas(QSizeF(360, 240));
        QImage base(360, 240, QImage::Format_RGB32);
        base.fill(dark ? QColor(30, 30, 34) : QColor(246, 246, 248));
        canvas.setOverrideBaseImage(PointImage::fromPixels(base));
        EditCanvasViewTestAccess::setAnnotations(canvas,
            { std::make_shared<ArrowAnnotation>(
                QPointF(60, 60), QPointF(220, 160), QColor(255, 59, 48), 5, ArrowStyle::tapered) });
        EditCanvasViewTestAccess::select(canvas, { 0 }, 0);
        canvas.show();
        const QImage shot = canvas.grab().toImage();
        save(shot, dark ? QStringLiteral("canvas-selection-dark") : QStringLiteral("canvas-selection-light"));
        // The end handles are white discs ringed in green, on either background.
        const QPointF end = canvas.canvasTransform().toWidget().map(QPointF(220, 160));
        // In the dark pass neither the arrow's red, with lightness (255 + 48) / 2 = 151, nor the
        // base, at 32, could exceed 200, so only the handle's white passes.
        EXPECT_GT(shot.pixelColor(end.toPoint()).lightness(), 200);
    }
    QApplication::setPalette(original);
}
