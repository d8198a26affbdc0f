/*
 * Paints a rounded shape in the chrome's floating background and border colours, looked up from
 * the palette at each paint.
 */
#include "Upload/Window/ChipBackgroundView.h"

#include "UI/AdaptiveChrome.h"

#include <QPainter>

ChipBackgroundView::ChipBackgroundView(QWidget* parent)
    : QWidget(parent)
{
}

void ChipBackgroundView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the antialiased outline, which would be cut off at the widget's
    // edge.
    const QRectF shape = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setBrush(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::floatingBackground, palette()));
    painter.setPen(QPen(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::border, palette()), 0.5));
    painter.drawRoundedRect(shape, 10, 10);
}
