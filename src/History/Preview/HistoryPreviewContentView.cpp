/*
 * Fills the window's content with the resolved panel background on paint, and hands a left press
 * to the windowing helper, in window coordinates, as a possible move or resize.
 */
#include "History/Preview/HistoryPreviewContentView.h"

#include "History/Preview/HistoryPreviewWindowing.h"
#include "UI/AdaptiveChrome.h"

#include <QMouseEvent>
#include <QPainter>

HistoryPreviewContentView::HistoryPreviewContentView(QWidget* parent)
    : QWidget(parent)
{
}

void HistoryPreviewContentView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(),
        AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::panelBackground, AdaptiveChrome::appearance(*this)));
}

void HistoryPreviewContentView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && movableByBackground
        && HistoryPreviewWindowing::beginMoveOrResize(window(), mapTo(window(), event->position().toPoint()), true)) {
        event->accept();
        return;
    }
    // Other buttons, a view that is not movable and a press the helper declines get QWidget's
    // default handling.
    QWidget::mousePressEvent(event);
}
