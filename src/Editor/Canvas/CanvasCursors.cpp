/*
 * Draws the canvas's mouse pointers in code instead of loading them from image files. Each
 * accessor builds its cursor through makeCursor on the first call and returns the same object
 * after that. The drawing lambdas work on a 28-point square with y pointing up, laying a
 * translucent black shape under a brighter one so the pointer stays visible on light and dark
 * images alike.
 */
#include "Editor/Canvas/CanvasCursors.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

constexpr int cursorSide = 28;

QColor shade(double alpha)
{
    return QColor::fromRgbF(0, 0, 0, static_cast<float>(alpha));
}

QColor white(double alpha)
{
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(alpha));
}

QPen roundPen(const QColor& color, double width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// A 28-point cursor drawn in y-up coordinates (origin bottom left); the hot
// spot is given from the top left, as cursors count it.
QCursor makeCursor(const std::function<void(QPainter&)>& draw, QPoint hotSpot)
{
    // Cursors are built lazily, so a QGuiApplication normally exists by now; without one the ratio
    // falls back to 1. At a ratio of 1.5 the pixmap is 42 pixels wide, yet the drawing still
    // counts 28 points.
    const double ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(qRound(cursorSide * ratio), qRound(cursorSide * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moves the origin to the bottom left and flips y. The hot spot does not go through this flip.
    painter.translate(0, cursorSide);
    painter.scale(1, -1);
    draw(painter);
    // The painter has to let go of the pixmap before the cursor is made from it.
    painter.end();
    return QCursor(pixmap, hotSpot.x(), hotSpot.y());
}

} // namespace

namespace CanvasCursors {

const QCursor& magnifier()
{
    static const QCursor cursor = makeCursor(
        [](QPainter& p) {
            const auto layer = [&p](const QColor& color, double lens, double handle, double plus) {
                p.setBrush(Qt::NoBrush);
                p.setPen(roundPen(color, lens));
                p.drawEllipse(QRectF(4, 10, 14, 14));
                p.setPen(roundPen(color, handle));
                // The handle starts on the lens's rim: the centre is (11, 17) and the radius 7, so
                // 45 degrees down to the right gives 11 + 4.95 and 17 - 4.95.
                p.drawLine(QPointF(15.95, 12.05), QPointF(23.45, 4.55));
                p.setPen(roundPen(color, plus));
                p.drawLine(QPointF(7.6, 17), QPointF(14.4, 17));
                p.drawLine(QPointF(11, 13.6), QPointF(11, 20.4));
            };
            // The wider dark pass must come first, or it would cover the white one.
            layer(shade(0.55), 5, 7, 4);
            layer(Qt::white, 2, 3.5, 1.8);
        },
        QPoint(11, 11));
    return cursor;
}

const QCursor& eraser()
{
    static const QCursor cursor = makeCursor(
        [](QPainter& p) {
            // Turns around the middle of the square, which is also the hot spot, so the tilt
            // leaves the hot spot where it is.
            p.translate(14, 14);
            p.rotate(-35);
            p.translate(-14, -14);
            QPainterPath body;
            body.addRoundedRect(QRectF(7, 9, 16, 10), 3, 3);
            p.strokePath(body, roundPen(shade(0.55), 5));
            p.fillPath(body, Qt::white);
            QPainterPath half;
            half.addRoundedRect(QRectF(7, 9, 7, 10), 3, 3);
            p.fillPath(half, QColor::fromRgbF(1.0f, 0.23f, 0.19f, 0.95f));
            p.setPen(QPen(shade(0.28), 1));
            p.drawLine(QPointF(14, 10), QPointF(14, 18));
            p.strokePath(body, QPen(white(0.95), 1.5));
        },
        QPoint(14, 14));
    return cursor;
}

const QCursor& plus()
{
    static const QCursor cursor = makeCursor(
        [](QPainter& p) {
            for (const auto& [color, width] :
                { std::pair { shade(0.55), 5.0 }, std::pair { QColor(Qt::white), 2.5 } }) {
                p.setPen(roundPen(color, width));
                p.drawLine(QPointF(6, 14), QPointF(22, 14));
                p.drawLine(QPointF(14, 6), QPointF(14, 22));
            }
        },
        QPoint(14, 14));
    return cursor;
}

} // namespace CanvasCursors
