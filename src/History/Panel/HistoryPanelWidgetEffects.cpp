/*
 * The opacity effect is created on first use and then reused; installing it deletes a graphics
 * effect of another kind on the widget.
 */
#include "History/Panel/HistoryPanelWidgetEffects.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace HistoryPanelWidgetEffects {

void setOpacity(QWidget* widget, double alpha)
{
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

} // namespace HistoryPanelWidgetEffects
