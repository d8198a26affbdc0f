/*
 * Checks the crop view: how it fits the image, how its two lines are grabbed and dragged, and
 * which rows the cut returns. Mouse events are sent straight to the widget, so each drag has taken
 * effect when the call returns. The images carry their row numbers in their colours, which lets a
 * test read back exactly which rows were cut or painted.
 */
#include "ScrollCapture/Window/ScrollCropView.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using Edge = ScrollCropView::Edge;

// Rows numbered by colour, so that a cut can be read back.
PointImage numberedImage(int width, int height, double scale = 1)
{
    QImage pixels(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        // Red holds the row modulo 256 and green the number of full 256s, so row 1799 is stored as
        // 7 and 7. Numbers stay distinct up to row 65535.
        const QRgb colour = qRgb(y % 256, (y / 256) % 256, 128);
        std::fill_n(reinterpret_cast<QRgb*>(pixels.scanLine(y)), width, colour);
    }
    return PointImage(pixels, QSizeF(width / scale, height / scale));
}

int rowNumber(const QImage& image, int y)
{
    const QRgb c = image.pixel(0, y);
    return qRed(c) + 256 * qGreen(c);
}

void mouse(QWidget& view, QEvent::Type type, QPointF at)
{
    // In Qt the buttons of a release event no longer include the one let go, so the left button is
    // held only for the press and the moves.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, view.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &event);
}

void drag(QWidget& view, QPointF from, QPointF to)
{
    // The press must land close enough to a line to grab it, so callers start from where the line
    // is now, not from where it was at first.
    mouse(view, QEvent::MouseButtonPress, from);
    mouse(view, QEvent::MouseMove, to);
    mouse(view, QEvent::MouseButtonRelease, to);
}

} // namespace

TEST(ScrollCropViewTest, TheImageIsFittedNeverEnlargedAndKeptClearOfTheStrip)
{
    struct Case {
        QSize view;
        QSize image;
        QRectF expected;
    };
    // The long image gets 900 - 2 * 80 = 740 points of height, so its width is 400 * 740 / 4000 =
    // 74 and its left edge (1200 - 74) / 2 = 563. In the third case centring would give x 320; it
    // is moved to 220, so that 420 points stay free on its right.
    const Case cases[] = {
        // Small enough: its own size, centred.
        { { 1200, 900 }, { 300, 200 }, { 450, 350, 300, 200 } },
        // A long image shrinks to the height left by the margins.
        { { 1200, 900 }, { 400, 4000 }, { 563, 80, 74, 740 } },
        // Centred it would run under the strip's column: moved left of it.
        { { 1000, 900 }, { 360, 200 }, { 220, 350, 360, 200 } },
        // No room at all: the floor values, never a failure.
        { { 100, 100 }, { 300, 300 }, { 24, 50, 1, 1 } },
    };
    for (const Case& c : cases) {
        ScrollCropView view(QRectF(QPointF(0, 0), QSizeF(c.view)), numberedImage(c.image.width(), c.image.height()));
        EXPECT_EQ(view.imageFrame(), c.expected) << c.view.width() << "x" << c.view.height();
        // Without a drag the lines lie on the image's edges, so nothing is cut off.
        EXPECT_EQ(view.cropTop(), view.imageFrame().top());
        EXPECT_EQ(view.cropBottom(), view.imageFrame().bottom());
    }
}

TEST(ScrollCropViewTest, LinesStopAtTheImageAndTwelvePointsFromEachOther)
{
    ScrollCropView view(QRectF(0, 0, 1200, 900), numberedImage(300, 200));
    const QRectF frame = view.imageFrame();
    const double x = frame.center().x();
    // The bottom line dragged above the top one stops 12 pt below it.
    drag(view, { x, frame.bottom() }, { x, frame.top() - 50 });
    // The image spans y 350 to 550. The drag aims at 300, but the line stops at 362.
    EXPECT_EQ(view.cropBottom(), frame.top() + 12);
    // Dragged below the image it stops at its end.
    drag(view, { x, view.cropBottom() }, { x, frame.bottom() + 80 });
    EXPECT_EQ(view.cropBottom(), frame.bottom());
    // The top line dragged below the bottom one stops 12 pt above it.
    drag(view, { x, frame.top() }, { x, frame.bottom() + 5 });
    EXPECT_EQ(view.cropTop(), frame.bottom() - 12);
    drag(view, { x, view.cropTop() }, { x, frame.top() - 80 });
    EXPECT_EQ(view.cropTop(), frame.top());
    // Releasing the button lets go of the line, even when the drag ended beyond the image.
    EXPECT_FALSE(view.activeEdge().has_value());
}

TEST(ScrollCropViewTest, PressesNearALineGrabTheNearerOneTopOnATie)
{
    ScrollCropView view(QRectF(0, 0, 1200, 900), numberedImage(300, 200));
    const QRectF frame = view.imageFrame();
    const double x = frame.center().x();
    // The reach is larger sideways than up and down: 16 points above a line still grabs it and 20
    // does not, while beside the image 36 does and 40 does not.
    EXPECT_EQ(view.edgeAt({ x, frame.top() - 16 }), Edge::top);
    EXPECT_EQ(view.edgeAt({ x, frame.top() - 20 }), std::nullopt);
    EXPECT_EQ(view.edgeAt({ frame.left() - 36, frame.top() }), Edge::top);
    EXPECT_EQ(view.edgeAt({ frame.left() - 40, frame.top() }), std::nullopt);
    EXPECT_EQ(view.edgeAt({ frame.right() + 40, frame.bottom() }), std::nullopt);
    EXPECT_EQ(view.edgeAt({ x, frame.bottom() + 10 }), Edge::bottom);
    EXPECT_EQ(view.edgeAt({ x, frame.center().y() }), std::nullopt);
    // Both lines 12 pt apart: the nearer wins, the top one at equal distance.
    drag(view, { x, frame.bottom() }, { x, frame.top() });
    ASSERT_EQ(view.cropBottom(), frame.top() + 12);
    // The lines are at 0 and 12 from the top of the image. At 6 the distances are equal and the
    // top line wins; at 8 the bottom line is only 4 away.
    EXPECT_EQ(view.edgeAt({ x, frame.top() + 6 }), Edge::top);
    EXPECT_EQ(view.edgeAt({ x, frame.top() + 8 }), Edge::bottom);
    EXPECT_EQ(view.edgeAt({ x, frame.top() + 4 }), Edge::top);
}

TEST(ScrollCropViewTest, ResizingKeepsTheCropAsFractionsOfTheImage)
{
    ScrollCropView view(QRectF(0, 0, 1200, 900), numberedImage(400, 4000));
    // Qt puts off resize events for a hidden widget until it is shown, so without this the new
    // size would not reach the view in time.
    view.show();
    const QRectF before = view.imageFrame();
    const double x = before.center().x();
    drag(view, { x, before.top() }, { x, before.top() + before.height() / 4 });
    drag(view, { x, before.bottom() }, { x, before.top() + before.height() / 2 });
    view.resize(1200, 900);
    EXPECT_EQ(view.imageFrame(), before);
    view.resize(1600, 1300);
    const QRectF after = view.imageFrame();
    ASSERT_NE(after, before);
    // The image grows from 740 to 1140 points high. The top line was 185 points in and must now be
    // 285 in, a quarter both times; keeping the old distance would cut at a different row.
    EXPECT_NEAR((view.cropTop() - after.top()) / after.height(), 0.25, 1e-9);
    EXPECT_NEAR((view.cropBottom() - after.top()) / after.height(), 0.5, 1e-9);
}

TEST(ScrollCropViewTest, TheCutIsTheBandOfFullResolutionRows)
{
    // 2 pixels per point.
    const PointImage image = numberedImage(200, 3000, 2);
    {
        ScrollCropView view(QRectF(0, 0, 1200, 900), image);
        const PointImage whole = view.croppedImage();
        EXPECT_EQ(whole.pixels, image.pixels);
        EXPECT_EQ(whole.pointSize, image.pointSize);
    }
    ScrollCropView view(QRectF(0, 0, 1200, 900), image);
    const QRectF frame = view.imageFrame();
    const double x = frame.center().x();
    // The fractions apply to the 3000 pixel rows, not to the 740 points shown: 0.1 gives row 300
    // and 0.6 gives row 1800, which is the first row left out. That makes 1500 rows, or 750 points
    // at 2 pixels per point.
    drag(view, { x, frame.top() }, { x, frame.top() + frame.height() * 0.1 });
    drag(view, { x, frame.bottom() }, { x, frame.top() + frame.height() * 0.6 });
    const PointImage band = view.croppedImage();
    EXPECT_EQ(band.pixels.height(), 1500);
    EXPECT_EQ(rowNumber(band.pixels, 0), 300);
    EXPECT_EQ(rowNumber(band.pixels, 1499), 1799);
    EXPECT_EQ(band.pointSize, QSizeF(100, 750));
}

TEST(ScrollCropViewTest, TheStripSitsBesideTheImageWithinTheView)
{
    ScrollCropView view(QRectF(0, 0, 1200, 900), numberedImage(400, 4000));
    const QRectF frame = view.imageFrame();
    const QRectF atTop = view.edgePreviewFrame(frame.top());
    EXPECT_EQ(atTop.left(), frame.right() + ScrollCropView::edgePreviewGap);
    // Centred on the line, the strip would leave the view here, so it is held at the inset. The
    // same happens at the bottom, while at 450 there is room to centre it.
    EXPECT_EQ(atTop.top(), ScrollCropView::edgePreviewInset);
    EXPECT_EQ(atTop.height(), ScrollCropView::edgePreviewHeight);
    EXPECT_LE(atTop.right(), 1200 - ScrollCropView::edgePreviewInset);
    const QRectF middle = view.edgePreviewFrame(450);
    EXPECT_EQ(middle.center().y(), 450);
    EXPECT_EQ(view.edgePreviewFrame(frame.bottom()).bottom(), 900 - ScrollCropView::edgePreviewInset);
    // Drawing while a line is held paints the strip there.
    const double x = frame.center().x();
    // The line stays grabbed until the release at the end, so the strip is part of what render()
    // paints.
    mouse(view, QEvent::MouseButtonPress, { x, frame.bottom() });
    QImage shot(view.size(), QImage::Format_ARGB32);
    view.render(&shot);
    const QRectF strip = view.edgePreviewFrame(frame.bottom());
    // The image's last rows (3990 to 3999) fill the strip's bottom.
    const QRgb inside = shot.pixel(strip.center().toPoint().x(), static_cast<int>(strip.bottom()) - 3);
    // Row 3999 has green 15 and red 159, and row 3990 has green 15 and red 150. Together the two
    // checks place the sampled pixel within the last ten rows.
    EXPECT_EQ(qGreen(inside), 3999 / 256);
    EXPECT_GE(qRed(inside), 3990 % 256);
    mouse(view, QEvent::MouseButtonRelease, { x, frame.bottom() });
}
