/*
 * Accepts a left press and runs onAction through performAction, which does nothing if the control
 * is disabled or has no action.
 */
#include "History/Panel/HistoryPanelControl.h"

#include <QMouseEvent>

HistoryPanelControl::HistoryPanelControl(QWidget* parent)
    : QWidget(parent)
{
    // Makes Qt repaint the control when the pointer enters or leaves it.
    setAttribute(Qt::WA_Hover);
}

void HistoryPanelControl::performAction()
{
    if (isEnabled() && onAction) {
        onAction();
    }
}

void HistoryPanelControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    performAction();
}
