/*
 * Checks the pin toolbar on its own, without a pin window: which buttons survive at a given width,
 * where they sit, what the zoom label shows and which closure an input event reaches. Events are
 * synthesised and sent straight to the widgets, and closures that log or count calls show the
 * result. The last test grabs real pixels to measure the shadow.
 */
#include "Pins/PinToolbarDragButton.h"
#include "Pins/PinToolbarIconButton.h"
#include "Pins/PinToolbarView.h"
#include "Pins/PinToolbarZoomButton.h"

#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// y-up frame of a child inside the toolbar.
QRectF yUp(const QWidget& child)
{
    // Qt counts y downwards from the parent's top, so the flipped y is the gap below the child:
    // the label at y 8, 16 high in a 32 high bar, gives 32 - 8 - 16 = 8.
    const QRect g = child.geometry();
    return QRectF(g.x(), child.parentWidget()->height() - g.y() - g.height(), g.width(), g.height());
}

} // namespace

TEST(PinToolbar, ButtonsHideByWidthAndShrinkWithHeight)
{
    // Pairs sit on both sides of each threshold. From 192 down, another button goes every 28
    // points, the 24 of a button plus the 4 of a gap: 192 - 28 = 164 still hides one, 163 hides
    // two.
    for (const auto& [width, hidden] : std::vector<std::pair<double, int>> { { 202, 0 }, { 192, 0 }, { 191, 1 },
             { 164, 1 }, { 163, 2 }, { 136, 2 }, { 135, 3 }, { 108, 3 }, { 107, 4 } }) {
        EXPECT_EQ(PinToolbarView::hiddenButtonCount(width), hidden) << width;
    }

    PinToolbarView toolbar;
    toolbar.resize(202, 32);
    toolbar.show();
    EXPECT_EQ(yUp(*toolbar.closeButton()), QRectF(6, 4, 24, 24));
    EXPECT_EQ(yUp(*toolbar.dragButton()).x(), 34);
    EXPECT_EQ(yUp(*toolbar.editButton()).x(), 62);
    EXPECT_EQ(yUp(*toolbar.ocrButton()).x(), 90);
    EXPECT_EQ(yUp(*toolbar.copyButton()).x(), 118);
    EXPECT_EQ(yUp(*toolbar.zoomLabel()), QRectF(146, 8, 50, 16));

    // 150 lies between 136 and 163, so two buttons go, drag and edit first. The rest close up: OCR
    // takes the slot at 34 that drag had.
    toolbar.resize(150, 32);
    EXPECT_TRUE(toolbar.dragButton()->isHidden());
    EXPECT_TRUE(toolbar.editButton()->isHidden());
    EXPECT_EQ(yUp(*toolbar.ocrButton()).x(), 34);
    EXPECT_EQ(yUp(*toolbar.copyButton()).x(), 62);

    // Below 108 four buttons are hidden, and the zoom label moves up right behind the close
    // button, which stays.
    toolbar.resize(100, 32);
    EXPECT_TRUE(toolbar.copyButton()->isHidden());
    EXPECT_FALSE(toolbar.zoomLabel()->isHidden());
    EXPECT_EQ(yUp(*toolbar.zoomLabel()).x(), 34);

    toolbar.resize(202, 20);
    EXPECT_EQ(toolbar.closeButton()->size(), QSize(16, 16));
    EXPECT_EQ(toolbar.zoomLabel()->height(), 8);
    // At 12 the label's height bottoms out at 0.
    toolbar.resize(202, 12);
    EXPECT_EQ(toolbar.zoomLabel()->height(), 0);
}

TEST(PinToolbar, ZoomPercentageRoundsHalvesAway)
{
    PinToolbarView toolbar;
    EXPECT_EQ(toolbar.zoomLabel()->text(), QStringLiteral("100%"));
    // 0.625 is exact in binary, so 62.5 is a true half and tells rounding away from zero (63) from
    // rounding to even (62).
    for (const auto& [scale, shown] : std::vector<std::pair<double, const char*>> {
             { 1.256, "126%" }, { 0.625, "63%" }, { 0.25, "25%" }, { 5.0, "500%" } }) {
        toolbar.setZoomScale(scale);
        EXPECT_EQ(toolbar.zoomLabel()->text(), QString::fromLatin1(shown));
    }
}

TEST(PinToolbar, ButtonsCallTheirClosuresAndOnlyThose)
{
    PinToolbarView toolbar;
    toolbar.resize(202, 32);
    toolbar.show();
    QStringList calls;
    toolbar.onEdit = [&] { calls << "edit"; };
    toolbar.onOCR = [&] { calls << "ocr"; };
    toolbar.onCopy = [&] { calls << "copy"; };
    toolbar.onClose = [&] { calls << "close"; };
    toolbar.onResetZoom = [&] { calls << "reset"; };
    // Logged in the same list as the clicks, so a stray drag or wheel call would break the
    // comparison below.
    toolbar.onDrag = [&](QMouseEvent*) { calls << "drag"; };
    toolbar.onScrollWheel = [&](QWheelEvent*) { calls << "wheel"; };
    int pointerEvents = 0;
    toolbar.onPointerEvent = [&] { ++pointerEvents; };

    QTest::mouseClick(toolbar.editButton(), Qt::LeftButton);
    QTest::mouseClick(toolbar.ocrButton(), Qt::LeftButton);
    QTest::mouseClick(toolbar.copyButton(), Qt::LeftButton);
    QTest::mouseClick(toolbar.closeButton(), Qt::LeftButton);
    QTest::mouseClick(toolbar.zoomLabel(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The drag button never clicks.
    QTest::mouseClick(toolbar.dragButton(), Qt::LeftButton);
    EXPECT_EQ(calls, QStringList({ "edit", "ocr", "copy", "close", "reset" }));

    // A press on the background only reports the pointer.
    const int before = pointerEvents;
    // Widget coordinates, y down: the label covers y 8 to 24 here, so y 2 at x 190 hits bare bar
    // above it.
    QTest::mousePress(&toolbar, Qt::LeftButton, Qt::NoModifier, QPoint(190, 2));
    QTest::mouseRelease(&toolbar, Qt::LeftButton, Qt::NoModifier, QPoint(190, 2));
    EXPECT_GT(pointerEvents, before);
    EXPECT_EQ(calls.size(), 5);

    // A scroll over a button zooms like one over the toolbar.
    QWheelEvent wheel(QPointF(5, 5), toolbar.copyButton()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // The event goes to the button itself, so the bar's wheel closure runs only if the event gets
    // on from child to parent.
    QCoreApplication::sendEvent(toolbar.copyButton(), &wheel);
    EXPECT_EQ(calls.back(), QStringLiteral("wheel"));
}

TEST(PinToolbar, DragStartsOnceAfterMoreThanThreePoints)
{
    PinToolbarDragButton button;
    button.resize(24, 24);
    int drags = 0;
    button.onDrag = [&](QMouseEvent*) { ++drags; };
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, button.mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&button, &event);
    };
    send(QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton);
    // Exactly 3 points from the press is not yet a drag. The next move to 13.1 is only 0.1
    // further, yet starts one, because the distance counts from the press and not from the last
    // move.
    send(QEvent::MouseMove, QPointF(13, 10), Qt::LeftButton);
    EXPECT_EQ(drags, 0);
    send(QEvent::MouseMove, QPointF(13.1, 10), Qt::LeftButton);
    EXPECT_EQ(drags, 1);
    // One press gives one drag however far the pointer goes on; the release and new press below
    // arm it again.
    send(QEvent::MouseMove, QPointF(30, 30), Qt::LeftButton);
    EXPECT_EQ(drags, 1);
    send(QEvent::MouseButtonRelease, QPointF(30, 30), Qt::NoButton);
    send(QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton);
    // 4 points straight down, so the vertical distance counts too.
    send(QEvent::MouseMove, QPointF(10, 14), Qt::LeftButton);
    EXPECT_EQ(drags, 2);
}

TEST(PinToolbar, TheOCRButtonShowsItsActiveState)
{
    PinToolbarView toolbar;
    EXPECT_FALSE(toolbar.ocrButton()->isActive());
    toolbar.setOCRActive(true);
    EXPECT_TRUE(toolbar.isOCRActive());
    EXPECT_TRUE(toolbar.ocrButton()->isActive());
    // This style() yields the button's own enum, not the QStyle that QWidget::style() returns.
    EXPECT_EQ(toolbar.closeButton()->style(), PinToolbarIconButton::Style::destructive);
}

TEST(PinToolbar, TheBarCastsASoftShadowBelowIt)
{
    QWidget backdrop;
    QPalette palette = backdrop.palette();
    // On plain white, any lightness below 255 under the bar must come from the shadow.
    palette.setColor(QPalette::Window, Qt::white);
    backdrop.setPalette(palette);
    backdrop.setAutoFillBackground(true);
    backdrop.resize(260, 100);
    // The backdrop is the parent and deletes the toolbar.
    auto* toolbar = new PinToolbarView(&backdrop);
    toolbar->setGeometry(20, 20, 202, 32);
    backdrop.show();
    const QImage shot = backdrop.grab().toImage();
    const double scale = shot.devicePixelRatio();
    // The grab is in device pixels, so points are scaled by the pixel ratio before the lookup.
    const auto lightness = [&](QPoint at) { return QColor(shot.pixel((QPointF(at) * scale).toPoint())).lightness(); };
    const QRect frame = toolbar->geometry();
    const int x = frame.center().x();
    // QRect::bottom() is the last row inside, here 20 + 32 - 1 = 51. So 52 is the first row below
    // the bar, and the shadow must have faded out by row 63.
    EXPECT_EQ(lightness(QPoint(x, frame.bottom() + 12)), 255);
    const int under = lightness(QPoint(x, frame.bottom() + 1));
    // At least 8 levels darker than white right under the bar, and lighter again two rows further
    // down.
    EXPECT_LE(under, 255 - 8);
    EXPECT_LT(under, lightness(QPoint(x, frame.bottom() + 3)));
}
