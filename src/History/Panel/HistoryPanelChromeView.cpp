#include "History/Panel/HistoryPanelChromeView.h"

#include "UI/AccentGreen.h"

#include <QPainter>

HistoryPanelChromeView::HistoryPanelChromeView(QWidget* parent)
    : QWidget(parent)
{
}

void HistoryPanelChromeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Opaque windows (no compositing manager) are cut to this shape; the
    // translucent background then shows as its solid colour.
    const bool translucent = window()->testAttribute(Qt::WA_TranslucentBackground);
    QColor background = QColor::fromRgbF(0.06f, 0.06f, 0.06f, translucent ? 0.86f : 1.0f);
    QColor border = accentGreen();
    border.setAlphaF(0.34f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(background);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
}
