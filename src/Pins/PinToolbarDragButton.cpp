/*
 * Turns a press followed by a pull of more than dragThresholdPt into one onDrag call. The press
 * point and the flag last from press to release, which clears both.
 */
#include "Pins/PinToolbarDragButton.h"

#include <QLineF>
#include <QMouseEvent>

PinToolbarDragButton::PinToolbarDragButton(QWidget* parent)
    : PinToolbarIconButton(QStringLiteral("cursorarrow.motionlines"), 14, Style::standard, parent)
{
    setCursor(Qt::OpenHandCursor);
}

void PinToolbarDragButton::mousePressEvent(QMouseEvent* event)
{
    mouseDownPoint_ = event->position();
    didStartDrag_ = false;
    event->accept();
}

void PinToolbarDragButton::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (didStartDrag_ || !mouseDownPoint_) {
        return;
    }
    if (QLineF(*mouseDownPoint_, event->position()).length() > dragThresholdPt) {
        // Set before the call, so that moves delivered while onDrag runs cannot start a second
        // drag.
        didStartDrag_ = true;
        if (onDrag) {
            onDrag(event);
        }
    }
}

void PinToolbarDragButton::mouseReleaseEvent(QMouseEvent* event)
{
    mouseDownPoint_.reset();
    didStartDrag_ = false;
    event->accept();
}
