#pragma once

class QWidget;

// Small drawing helpers shared by the panel's views.
namespace HistoryPanelWidgetEffects {

// Draws the widget (and its children) at the given opacity.
void setOpacity(QWidget* widget, double alpha);

} // namespace HistoryPanelWidgetEffects
