/*
 * Passes a widget's on-screen rectangle and text to ToolTipWindow. hide takes no widget, so it is
 * not tied to the one that asked for the tip.
 */
#include "Editor/Window/HoverToolTip.h"

#include "UI/ToolTipWindow.h"
#include "UI/YUpGeometry.h"

#include <QWidget>

namespace HoverToolTip {

void showFor(const QWidget& widget, const QString& text)
{
    if (text.isEmpty() || !widget.isVisible() || widget.window() == nullptr) {
        return;
    }
    const QRectF global(widget.mapToGlobal(QPointF(0, 0)), QSizeF(widget.size()));
    ToolTipWindow::show(text, YUpGeometry::globalToScreen(global), delayS);
}

void hide()
{
    ToolTipWindow::hide();
}

} // namespace HoverToolTip
