#include "History/Panel/HistoryPanelWidgetEffects.h"

#include <QGraphicsOpacityEffect>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>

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

double horizontalScrollDelta(const QWheelEvent* event, double pointsPerNotchStep)
{
    // A notch of a wheel is 120 eighths of a degree; trackpads report points.
    const QPointF delta = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) * (pointsPerNotchStep / 120.0)
                                                       : QPointF(event->pixelDelta());
    const double amount = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    return -amount;
}

} // namespace HistoryPanelWidgetEffects
