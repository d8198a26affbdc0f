/*
 * Draws each icon from fractions of one square, so shapes and stroke widths scale together. draw
 * fits the largest centred square into the given rectangle, picks a branch by name and leaves the
 * painter as it found it. Most branches set a round pen through strokeWith; the filled shapes use
 * a brush without a pen. The names in isKnown and the branches of draw are separate lists and have
 * to be changed together.
 */
#include "History/Panel/HistoryPanelSymbol.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace HistoryPanelSymbol {

namespace {

// A 24 by 16 rectangle gives a square of 16, moved 4 to the right, so icons are never stretched.
QRectF squareIn(const QRectF& rect)
{
    const double side = std::min(rect.width(), rect.height());
    return { rect.center().x() - side / 2, rect.center().y() - side / 2, side, side };
}

QPainterPath star(const QRectF& r)
{
    QPainterPath path;
    const QPointF c = r.center();
    const double outer = r.width() / 2;
    const double inner = outer * 0.45;
    for (int i = 0; i < 10; ++i) {
        const double radius = (i % 2 == 0) ? outer : inner;
        // Starts straight up, as y grows downwards, and turns 36 degrees a step; even steps are
        // tips, odd ones the notches between them.
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        // The top tip reaches a full radius above the centre, but the lowest tips only about 0.81
        // of it below, so the star is moved down a little to look centred. In a square of 20 it
        // spans from 0.6 to about 18.7.
        const QPointF p(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle) + outer * 0.06);
        if (i == 0) {
            path.moveTo(p);
        } else {
            path.lineTo(p);
        }
    }
    path.closeSubpath();
    return path;
}

// Also clears the brush, so a caller that wants a filled shape has to set its brush after this
// call.
void strokeWith(QPainter& painter, const QColor& color, double width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
}

void drawLock(QPainter& painter, const QRectF& r, const QColor& color, bool filled)
{
    const double u = r.width();
    const QRectF body(r.left() + u * 0.16, r.top() + u * 0.44, u * 0.68, u * 0.52);
    strokeWith(painter, color, u * 0.11);
    QPainterPath shackle;
    shackle.moveTo(r.left() + u * 0.3, body.top());
    shackle.lineTo(r.left() + u * 0.3, r.top() + u * 0.3);
    // Begins at the left end of the box and sweeps clockwise over the top to the right end. arcTo
    // joins it to the left leg with a short line, and the right leg follows.
    shackle.arcTo(QRectF(r.left() + u * 0.3, r.top() + u * 0.06, u * 0.4, u * 0.44), 180, -180);
    shackle.lineTo(r.left() + u * 0.7, body.top());
    painter.drawPath(shackle);
    if (filled) {
        // Set only after the shackle is drawn; an earlier brush would fill the opening under it
        // too.
        painter.setBrush(color);
    }
    painter.drawRoundedRect(body, u * 0.08, u * 0.08);
}

} // namespace

bool isKnown(const QString& name)
{
    static const QStringList names { "star.fill", "star", "xmark", "trash", "info.circle", "folder", "lock",
        "lock.fill", "gearshape", "photo", "play.rectangle.fill", "doc", "link" };
    return names.contains(name);
}

void draw(QPainter& painter, const QString& name, const QRectF& rect, const QColor& color)
{
    const QRectF r = squareIn(rect);
    const double u = r.width();
    // The branches change pen and brush freely, and the restore at the end undoes it for the
    // caller. An unknown name matches no branch and goes straight there.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (name == QLatin1String("star.fill")) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(star(r));
    } else if (name == QLatin1String("star")) {
        strokeWith(painter, color, u * 0.09);
        // The inset of 0.05 is a little more than half the pen width of 0.09, which keeps the
        // outline within the square.
        painter.drawPath(star(r.adjusted(u * 0.05, u * 0.05, -u * 0.05, -u * 0.05)));
    } else if (name == QLatin1String("photo")) {
        strokeWith(painter, color, u * 0.08);
        // Trimmed more at the top and bottom, which makes the frame 0.9 wide and 0.7 high.
        const QRectF frame = r.adjusted(u * 0.05, u * 0.15, -u * 0.05, -u * 0.15);
        painter.drawRoundedRect(frame, u * 0.1, u * 0.1);
        QPainterPath hills;
        hills.moveTo(frame.left() + u * 0.08, frame.bottom() - u * 0.1);
        hills.lineTo(frame.left() + u * 0.35, frame.top() + u * 0.35);
        hills.lineTo(frame.left() + u * 0.55, frame.bottom() - u * 0.25);
        hills.lineTo(frame.left() + u * 0.68, frame.top() + u * 0.45);
        hills.lineTo(frame.right() - u * 0.08, frame.bottom() - u * 0.1);
        painter.drawPath(hills);
        painter.drawEllipse(QPointF(frame.right() - u * 0.22, frame.top() + u * 0.17), u * 0.06, u * 0.06);
    } else if (name == QLatin1String("play.rectangle.fill")) {
        painter.setPen(Qt::NoPen);
        QPainterPath frame;
        frame.addRoundedRect(r.adjusted(0, u * 0.15, 0, -u * 0.15), u * 0.12, u * 0.12);
        QPainterPath play;
        play.moveTo(r.center().x() - u * 0.12, r.center().y() - u * 0.17);
        play.lineTo(r.center().x() + u * 0.18, r.center().y());
        play.lineTo(r.center().x() - u * 0.12, r.center().y() + u * 0.17);
        play.closeSubpath();
        painter.setBrush(color);
        // The triangle is cut out of the frame rather than painted over it, so the background
        // shows through and one colour is enough.
        painter.drawPath(frame.subtracted(play));
    } else if (name == QLatin1String("doc")) {
        strokeWith(painter, color, u * 0.08);
        QPainterPath doc;
        doc.moveTo(r.left() + u * 0.2, r.top() + u * 0.05);
        doc.lineTo(r.left() + u * 0.6, r.top() + u * 0.05);
        // The slanted edge cuts off the top right corner, 0.2 across and 0.2 down.
        doc.lineTo(r.right() - u * 0.2, r.top() + u * 0.25);
        doc.lineTo(r.right() - u * 0.2, r.bottom() - u * 0.05);
        doc.lineTo(r.left() + u * 0.2, r.bottom() - u * 0.05);
        doc.closeSubpath();
        painter.drawPath(doc);
    } else if (name == QLatin1String("link")) {
        strokeWith(painter, color, u * 0.11);
        // The two rings overlap between 0.45 and 0.55 of the width, which makes them look joined.
        // A corner radius of half the height gives them round ends.
        painter.drawRoundedRect(
            QRectF(r.left() + u * 0.05, r.center().y() - u * 0.14, u * 0.5, u * 0.28), u * 0.14, u * 0.14);
        painter.drawRoundedRect(
            QRectF(r.left() + u * 0.45, r.center().y() - u * 0.14, u * 0.5, u * 0.28), u * 0.14, u * 0.14);
    } else if (name == QLatin1String("xmark")) {
        strokeWith(painter, color, u * 0.2);
        // The ends are inset by half the pen width, so their round caps just touch the square's
        // edges. In a square of 9 the stroke is 1.8 thick.
        painter.drawLine(r.topLeft() + QPointF(u * 0.1, u * 0.1), r.bottomRight() - QPointF(u * 0.1, u * 0.1));
        painter.drawLine(r.topRight() + QPointF(-u * 0.1, u * 0.1), r.bottomLeft() + QPointF(u * 0.1, -u * 0.1));
    } else if (name == QLatin1String("trash")) {
        strokeWith(painter, color, u * 0.1);
        painter.drawLine(
            QPointF(r.left() + u * 0.08, r.top() + u * 0.22), QPointF(r.right() - u * 0.08, r.top() + u * 0.22));
        painter.drawLine(
            QPointF(r.left() + u * 0.36, r.top() + u * 0.08), QPointF(r.right() - u * 0.36, r.top() + u * 0.08));
        // Left open at the top, where the lid line drawn above closes the shape to the eye.
        QPainterPath can;
        can.moveTo(r.left() + u * 0.2, r.top() + u * 0.3);
        can.lineTo(r.left() + u * 0.26, r.bottom() - u * 0.04);
        can.lineTo(r.right() - u * 0.26, r.bottom() - u * 0.04);
        can.lineTo(r.right() - u * 0.2, r.top() + u * 0.3);
        painter.drawPath(can);
    } else if (name == QLatin1String("info.circle")) {
        strokeWith(painter, color, u * 0.09);
        painter.drawEllipse(r.adjusted(u * 0.05, u * 0.05, -u * 0.05, -u * 0.05));
        painter.drawLine(QPointF(r.center().x(), r.top() + u * 0.44), QPointF(r.center().x(), r.bottom() - u * 0.24));
        // The dot is filled without a pen, since the stroke would make it thicker. In a square of
        // 20 it sits at y 5.6 with radius 1.4, above a stem from 8.8 to 15.2.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(r.center().x(), r.top() + u * 0.28), u * 0.07, u * 0.07);
    } else if (name == QLatin1String("folder")) {
        strokeWith(painter, color, u * 0.09);
        QPainterPath folder;
        folder.moveTo(r.left() + u * 0.06, r.top() + u * 0.2);
        // The step from 0.2 down to 0.3 along the top edge forms the tab.
        folder.lineTo(r.left() + u * 0.38, r.top() + u * 0.2);
        folder.lineTo(r.left() + u * 0.48, r.top() + u * 0.3);
        folder.lineTo(r.right() - u * 0.06, r.top() + u * 0.3);
        folder.lineTo(r.right() - u * 0.06, r.bottom() - u * 0.14);
        folder.lineTo(r.left() + u * 0.06, r.bottom() - u * 0.14);
        folder.closeSubpath();
        painter.drawPath(folder);
    } else if (name == QLatin1String("lock") || name == QLatin1String("lock.fill")) {
        drawLock(painter, r, color, name == QLatin1String("lock.fill"));
    } else if (name == QLatin1String("gearshape")) {
        strokeWith(painter, color, u * 0.1);
        const QPointF c = r.center();
        for (int i = 0; i < 8; ++i) {
            // Eight teeth, 45 degrees apart, start on the outer ring at 0.3 and end at 0.44. The
            // round cap adds 0.05, so they reach 0.49 and stay just inside the square.
            const double angle = i * std::numbers::pi / 4;
            painter.drawLine(QPointF(c.x() + u * 0.3 * std::cos(angle), c.y() + u * 0.3 * std::sin(angle)),
                QPointF(c.x() + u * 0.44 * std::cos(angle), c.y() + u * 0.44 * std::sin(angle)));
        }
        painter.drawEllipse(c, u * 0.3, u * 0.3);
        painter.drawEllipse(c, u * 0.11, u * 0.11);
    }
    painter.restore();
}

} // namespace HistoryPanelSymbol
