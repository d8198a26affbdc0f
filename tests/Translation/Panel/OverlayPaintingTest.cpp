#include "Translation/Panel/OCRLineSelectionOverlayView.h"
#include "support/panel/PanelTestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace PanelTestSupport;

namespace {

const QSizeF kImage(400, 200);

// An overlay over a plain parent of one colour, grabbed as the screen would show it.
struct Scene {
    explicit Scene(const QColor& background)
    {
        parent.resize(400, 200);
        parent.setAutoFillBackground(true);
        QPalette palette = parent.palette();
        palette.setColor(QPalette::Window, background);
        parent.setPalette(palette);
        overlay = new OCRLineSelectionOverlayView(kImage, &parent);
        overlay->setGeometry(0, 0, 400, 200);
        overlay->setShowsLineBoxes(true);
    }
    // y-up point of the overlay.
    QColor pixel(double x, double yUp)
    {
        const QImage image = parent.grab().toImage();
        return image.pixelColor(int(x), int(200 - yUp));
    }

    QWidget parent;
    OCRLineSelectionOverlayView* overlay;
};

TEST(OverlayPainting, DimsAroundTheTextAndLaysPlatesUnderIt)
{
    Scene white(Qt::white);
    white.overlay->setLines({ line({ { "word", QRectF(100, 100, 60, 20) } }, kImage) });
    const QColor outside = white.pixel(20, 20);
    EXPECT_NEAR(outside.red(), 184, 2);
    EXPECT_NEAR(outside.green(), 184, 2);
    EXPECT_NEAR(outside.blue(), 184, 2);
    // Under the plate: not dimmed, white under a white plate stays white.
    EXPECT_GE(white.pixel(130, 110).red(), 253);

    Scene black(Qt::black);
    black.overlay->setLines({ line({ { "word", QRectF(100, 100, 60, 20) } }, kImage) });
    EXPECT_NEAR(black.pixel(130, 110).red(), 61, 2);
    EXPECT_NEAR(black.pixel(20, 20).red(), 0, 1);
    // The dim's holes leave the parent's pixels in place: the plate's edge
    // (grown 3 by 2 points around the word) is still plate, just past it is dim.
    EXPECT_NEAR(black.pixel(98, 110).red(), 61, 2);
}

TEST(OverlayPainting, HighlightsTheSelectionInThePaletteColour)
{
    Scene black(Qt::black);
    black.overlay->setLines(
        { line({ { "one", QRectF(100, 100, 40, 20) }, { "two", QRectF(200, 100, 40, 20) } }, kImage) });
    black.overlay->selectAllText();
    const QColor highlight = black.overlay->palette().color(QPalette::Active, QPalette::Highlight);
    const QColor selected = black.pixel(120, 110);
    // 0.55 of the highlight over the plate (61 over black).
    EXPECT_NEAR(selected.red(), 0.55 * highlight.red() + 0.45 * 61, 3);
    EXPECT_NEAR(selected.green(), 0.55 * highlight.green() + 0.45 * 61, 3);
    EXPECT_NEAR(selected.blue(), 0.55 * highlight.blue() + 0.45 * 61, 3);
    // 60 points apart: two highlights (merged only within 4 points), one unlit gap.
    EXPECT_NEAR(black.pixel(170, 110).red(), 0, 1);
}

TEST(OverlayPainting, MergesPlatesOfNearWordsOnly)
{
    Scene black(Qt::black);
    // Word plates are grown 3 by 2 points: 26 wide gaps become 20, within 0.9 x 24.
    black.overlay->setLines({ line(
        { { "a", QRectF(50, 100, 40, 20) }, { "b", QRectF(116, 100, 40, 20) }, { "far", QRectF(300, 100, 40, 20) } },
        kImage) });
    EXPECT_NEAR(black.pixel(103, 110).red(), 61, 2);
    EXPECT_NEAR(black.pixel(230, 110).red(), 0, 1);
}

TEST(OverlayPainting, PaintsNothingWithoutLinesOrWhenHidden)
{
    Scene white(Qt::white);
    EXPECT_EQ(white.pixel(20, 20).red(), 255);
    white.overlay->setLines({ line({ { "word", QRectF(100, 100, 60, 20) } }, kImage) });
    white.overlay->setShowsLineBoxes(false);
    EXPECT_EQ(white.pixel(20, 20).red(), 255);
}

} // namespace
