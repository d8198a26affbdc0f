/*
 * Fills its whole rect with one kept colour. applyAppearance takes that colour from the widget's
 * own palette, at construction and again when the palette changes, and asks for a repaint.
 */
#include "UI/AdaptiveSeparatorView.h"

#include "UI/AdaptiveChrome.h"

#include <QEvent>
#include <QPainter>

AdaptiveSeparatorView::AdaptiveSeparatorView(const QRect& frame, QWidget* parent)
    : QWidget(parent)
{
    setGeometry(frame);
    applyAppearance();
}

void AdaptiveSeparatorView::applyAppearance()
{
    color_ = AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::separator, palette());
    update();
}

void AdaptiveSeparatorView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        applyAppearance();
    }
}

void AdaptiveSeparatorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), color_);
}
