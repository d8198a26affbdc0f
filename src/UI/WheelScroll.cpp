#include "UI/WheelScroll.h"

#include <QWheelEvent>

#include <cmath>

namespace WheelScroll {

double stripDelta(const QWheelEvent* event, double pointsPerNotch)
{
    // A notch of a wheel is 120 eighths of a degree; trackpads report points.
    const QPointF delta = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) * (pointsPerNotch / 120.0)
                                                       : QPointF(event->pixelDelta());
    const double amount = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    return -amount;
}

} // namespace WheelScroll
