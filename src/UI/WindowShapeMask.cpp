/*
 * Masks a window to an inset rounded rectangle, on construction and again on each resize that its
 * event filter sees.
 */
#include "UI/WindowShapeMask.h"

#include <QEvent>
#include <QPainterPath>
#include <QRegion>
#include <QWidget>

WindowShapeMask::WindowShapeMask(QWidget* window, double inset, double cornerRadius)
    : QObject(window)
    , window_(window)
    , inset_(inset)
    , cornerRadius_(cornerRadius)
{
    window_->installEventFilter(this);
    apply();
}

WindowShapeMask::~WindowShapeMask() = default;

void WindowShapeMask::apply()
{
    QPainterPath path;
    path.addRoundedRect(
        QRectF(window_->rect()).adjusted(inset_, inset_, -inset_, -inset_), cornerRadius_, cornerRadius_);
    window_->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

bool WindowShapeMask::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Resize) {
        // The window's rect() already has the new size when this event arrives.
        apply();
    }
    // Only observes: the window still handles the event itself.
    return false;
}
