/*
 * Turns a symbol name into a drawing function and renders that into an icon. The lookup in
 * drawing() serves both exists() and icon(), so a symbol added there is known to both. The drawing
 * functions use fixed coordinates and know nothing of the target size; icon() scales the painter
 * to fit. It also gives each pixmap a fresh painter, which the checkmark and the chevron rely on,
 * as they set no brush and would otherwise be filled.
 */
#include "Translation/Panel/PanelSymbol.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace {

// Every symbol is drawn in a 16 x 16 box, y down.
using Drawing = std::function<void(QPainter&, const QColor&)>;

QPen strokePen(const QColor& color, double width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void drawDocuments(QPainter& p, const QColor& color)
{
    p.setPen(strokePen(color, 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(5.5, 5, 8, 9.5), 1.6, 1.6);
    // Only the left and top edges of the rear page, as an open path, so that no line crosses the
    // front page.
    QPainterPath back;
    back.moveTo(3, 11);
    back.lineTo(3, 3.4);
    back.quadTo(3, 2, 4.4, 2);
    back.lineTo(10.5, 2);
    p.drawPath(back);
}

void drawCheckmark(QPainter& p, const QColor& color)
{
    p.setPen(strokePen(color, 1.9));
    QPainterPath path;
    path.moveTo(3, 8.6);
    path.lineTo(6.4, 12);
    path.lineTo(13, 4.2);
    p.drawPath(path);
}

QPainterPath pinPath()
{
    QPainterPath head;
    head.addRoundedRect(QRectF(5, 1.5, 6, 3), 1, 1);
    QPainterPath body;
    body.moveTo(5.8, 4.5);
    body.lineTo(10.2, 4.5);
    body.lineTo(12.5, 9.5);
    body.lineTo(3.5, 9.5);
    body.closeSubpath();
    // Head and body touch at y = 4.5 and are merged, to be stroked and filled as one shape.
    return head.united(body);
}

void drawPin(QPainter& p, const QColor& color, bool filled)
{
    p.setPen(strokePen(color, 1.3));
    p.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
    p.drawPath(pinPath());
    p.drawLine(QPointF(8, 9.5), QPointF(8, 14.5));
}

void drawSpeaker(QPainter& p, const QColor& color)
{
    QPainterPath body;
    body.moveTo(1.5, 6);
    body.lineTo(4.5, 6);
    body.lineTo(8.5, 2.5);
    body.lineTo(8.5, 13.5);
    body.lineTo(4.5, 10);
    body.lineTo(1.5, 10);
    body.closeSubpath();
    p.setPen(strokePen(color, 1));
    p.setBrush(color);
    p.drawPath(body);
    p.setBrush(Qt::NoBrush);
    p.setPen(strokePen(color, 1.3));
    // Angles count in sixteenths of a degree, anticlockwise from three o'clock: 120 degrees
    // starting at -60 give a wave bulging to the right. Both boxes are centred on y = 8, the
    // middle of the speaker.
    p.drawArc(QRectF(7.5, 5, 4, 6), -60 * 16, 120 * 16);
    p.drawArc(QRectF(6.5, 2.5, 8, 11), -60 * 16, 120 * 16);
}

void drawChevron(QPainter& p, const QColor& color, bool down)
{
    p.setPen(strokePen(color, 1.8));
    QPainterPath path;
    // The two directions are the same arrow with x and y swapped.
    if (down) {
        path.moveTo(3.5, 6);
        path.lineTo(8, 10.5);
        path.lineTo(12.5, 6);
    } else {
        path.moveTo(6, 3.5);
        path.lineTo(10.5, 8);
        path.lineTo(6, 12.5);
    }
    p.drawPath(path);
}

Drawing drawing(const QString& name)
{
    if (name == QLatin1String("doc.on.doc")) {
        return drawDocuments;
    }
    if (name == QLatin1String("checkmark")) {
        return drawCheckmark;
    }
    if (name == QLatin1String("pin") || name == QLatin1String("pin.fill")) {
        const bool filled = name == QLatin1String("pin.fill");
        return [filled](QPainter& p, const QColor& c) { drawPin(p, c, filled); };
    }
    if (name == QLatin1String("speaker.wave.2.fill")) {
        return drawSpeaker;
    }
    if (name == QLatin1String("chevron.down") || name == QLatin1String("chevron.right")) {
        const bool down = name == QLatin1String("chevron.down");
        return [down](QPainter& p, const QColor& c) { drawChevron(p, c, down); };
    }
    // An empty function marks an unknown name; exists() and icon() test for it before anything is
    // drawn.
    return {};
}

} // namespace

namespace PanelSymbol {

bool exists(const QString& name)
{
    return bool(drawing(name));
}

QIcon icon(const QString& name, const QColor& color, double pointSize)
{
    const Drawing draw = drawing(name);
    if (!draw) {
        return {};
    }
    QIcon icon;
    for (const int scale : { 1, 2 }) {
        // A size of 12 gives pixmaps of 12 and 24 pixels, painted at scales of 0.75 and 1.5. The
        // lower bound of 1 prevents an empty pixmap, on which no painter can start.
        const int side = qMax(1, qRound(pointSize * scale));
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(side / 16.0, side / 16.0);
        draw(painter, color);
        painter.end();
        // Set only after painting: a painter opened on a pixmap with a ratio of 2 would apply that
        // factor on top of the scale above.
        pixmap.setDevicePixelRatio(scale);
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace PanelSymbol
