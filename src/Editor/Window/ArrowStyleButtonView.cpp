/*
 * Paints one arrow style as an icon scaled to the widget's width and centred on its height. The
 * constructor passes frame and parent to the base view, then sets the selected state and a
 * localised tip; paintEvent takes its colour from the base and builds the icon from a shared
 * triangle helper, except for the tapered style, which is a single polygon.
 */
#include "Editor/Window/ArrowStyleButtonView.h"

#include "Utilities/Localizer.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QString tipKey(ArrowStyle style)
{
    switch (style) {
    case ArrowStyle::tapered:
        return QStringLiteral("arrowStyleTapered");
    case ArrowStyle::doubleEnded:
        return QStringLiteral("arrowStyleDoubleEnded");
    case ArrowStyle::line:
        return QStringLiteral("arrowStyleLine");
    case ArrowStyle::dotTail:
        return QStringLiteral("arrowStyleDotTail");
    }
    // Reached only by a value outside the four enumerators; the tip key is then empty.
    return {};
}

QPainterPath triangle(QPointF a, QPointF b, QPointF c)
{
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    return path;
}

} // namespace

ArrowStyleButtonView::ArrowStyleButtonView(const QRect& frame, ArrowStyle style, bool isSelected, QWidget* parent)
    : StyleOptionView(frame, parent)
    , style_(style)
{
    setSelected(isSelected);
    setHoverTip(Localizer::string(tipKey(style)));
}

void ArrowStyleButtonView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The icon is symmetric about the middle, so y-down draws it unchanged.
    const QColor color = iconColor();
    const double l = 3;
    const double r = width() - 3;
    const double m = height() / 2.0;
    const QPen shaftPen(color, 2, Qt::SolidLine, Qt::RoundCap);
    // Stroking the filled head with this thin round-joined pen softens its corners and widens it
    // by 0.45 on each side.
    const QPen headPen(color, 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const auto head = [&](const QPainterPath& path) {
        painter.fillPath(path, color);
        painter.strokePath(path, headPen);
    };
    // The tip touches the right margin; the base lies 7.5 behind it and is 6 high.
    const QPainterPath rightHead = triangle(QPointF(r, m), QPointF(r - 7.5, m + 3), QPointF(r - 7.5, m - 3));
    switch (style_) {
    case ArrowStyle::tapered: {
        // The outline runs from the tip along one side and back along the other. The body thickens
        // from 2.2 at the tail to 4.6 at the head, whose barbs sweep back to r - 8, behind the
        // joint at r - 5.6.
        QPainterPath body;
        body.moveTo(r, m);
        for (const QPointF p : { QPointF(r - 8, m + 4.5), QPointF(r - 5.6, m + 2.3), QPointF(l, m + 1.1),
                 QPointF(l, m - 1.1), QPointF(r - 5.6, m - 2.3), QPointF(r - 8, m - 4.5) }) {
            body.lineTo(p);
        }
        body.closeSubpath();
        painter.fillPath(body, color);
        break;
    }
    case ArrowStyle::line:
        painter.setPen(shaftPen);
        // The shaft stops at the head's base, so its round cap reaches just 1 into the head and
        // cannot blunt the tip.
        painter.drawLine(QPointF(l, m), QPointF(r - 7.5, m));
        head(rightHead);
        break;
    case ArrowStyle::doubleEnded:
        painter.setPen(shaftPen);
        painter.drawLine(QPointF(l + 7.5, m), QPointF(r - 7.5, m));
        head(rightHead);
        head(triangle(QPointF(l, m), QPointF(l + 7.5, m + 3), QPointF(l + 7.5, m - 3)));
        break;
    case ArrowStyle::dotTail:
        painter.setPen(shaftPen);
        painter.drawLine(QPointF(l, m), QPointF(r - 7.5, m));
        // Without this the 2-wide shaft pen would outline the dot and add 1 to its radius.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(l, m), 3.4, 3.4);
        head(rightHead);
        break;
    }
}
