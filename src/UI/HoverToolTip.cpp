/*
 * Turns enter, leave, press and hide events of one widget into show and hide calls on
 * ToolTipWindow, through an event filter that the widget itself owns.
 */
#include "UI/HoverToolTip.h"

#include "UI/ToolTipWindow.h"
#include "UI/YUpGeometry.h"

#include <QEvent>
#include <QWidget>

HoverToolTip::HoverToolTip(QWidget* widget)
    : QObject(widget)
    , widget_(widget)
{
    widget->installEventFilter(this);
}

bool HoverToolTip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != widget_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Enter:
        if (!text_.isEmpty() && widget_->isVisible()) {
            // Measured anew at each enter, so the tip follows a widget that has moved since the
            // last one.
            const QRectF global(widget_->mapToGlobal(QPointF(0, 0)), QSizeF(widget_->size()));
            ToolTipWindow::show(text_, YUpGeometry::globalToScreen(global), delayS);
        }
        break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Hide:
        ToolTipWindow::hide();
        break;
    default:
        break;
    }
    return false;
}
