/*
 * Paints a round translucent button with a cross from HistoryPanelSymbol. Entering and leaving
 * flip one hover flag and ask for a repaint, and painting picks both opacities from that flag.
 */
#include "History/Panel/HistoryPanelSearchClearButton.h"

#include "History/Panel/HistoryPanelSymbol.h"

#include <QPainter>

HistoryPanelSearchClearButton::HistoryPanelSearchClearButton(QWidget* parent)
    : HistoryPanelControl(parent)
{
    setFixedSize(20, 20);
    // A widget without its own cursor shows its parent's, so the arrow is fixed here.
    setCursor(Qt::ArrowCursor);
}

void HistoryPanelSearchClearButton::enterEvent(QEnterEvent*)
{
    isHovering_ = true;
    update();
}

void HistoryPanelSearchClearButton::leaveEvent(QEvent*)
{
    isHovering_ = false;
    update();
}

void HistoryPanelSearchClearButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, isHovering_ ? 0.22f : 0.13f));
    painter.drawEllipse(QRectF(rect()));
    const QRectF r = rect();
    // In the fixed 20 by 20 size the centre is (10, 10), so the cross spans 5.5 to 14.5.
    HistoryPanelSymbol::draw(painter, QStringLiteral("xmark"), QRectF(r.center().x() - 4.5, r.center().y() - 4.5, 9, 9),
        QColor::fromRgbF(1, 1, 1, isHovering_ ? 0.9f : 0.62f));
}
