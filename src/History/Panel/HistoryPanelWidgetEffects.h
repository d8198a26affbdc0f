#pragma once

class QWheelEvent;
class QWidget;

// Small drawing helpers shared by the panel's views.
namespace HistoryPanelWidgetEffects {

// Draws the widget (and its children) at the given opacity.
void setOpacity(QWidget* widget, double alpha);
// How far a wheel or trackpad event scrolls a sideways strip (points, positive
// to the right); vertical wheels scroll it too.
double horizontalScrollDelta(const QWheelEvent* event, double pointsPerNotchStep);

} // namespace HistoryPanelWidgetEffects
