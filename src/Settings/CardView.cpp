/*
 * Paints a faint white rounded panel with a thin border behind its child widgets.
 */
#include "Settings/CardView.h"

#include "Settings/SettingsStyle.h"

#include <QPainter>
#include <QPainterPath>

CardView::CardView(QWidget* parent)
    : QWidget(parent)
{
}

void CardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the 1-pixel outline whole at the widget's edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(path, SettingsStyle::white(0.04));
    painter.setPen(QPen(SettingsStyle::white(0.06), 1));
    painter.drawPath(path);
}
