#include "UI/KeyboardOnPress.h"

#include "UI/KeyboardFocusReturn.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace {

// What Qt focuses for the press: the nearest widget under it that takes focus
// on a click, else what already had it inside the window.
QWidget* focusTargetAt(QWidget* window, QPoint windowPos)
{
    for (QWidget* widget = window->childAt(windowPos); widget && widget != window; widget = widget->parentWidget()) {
        if (widget->isEnabled() && (widget->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
            return widget;
        }
    }
    return window->focusWidget() ? window->focusWidget() : window;
}

} // namespace

KeyboardOnPress::KeyboardOnPress(QWidget* window, KeyboardFocusReturn& request)
    : QObject(window)
    , window_(window)
    , request_(&request)
{
    // The native window is made again when the window's flags change:
    // presses are picked up on the way to whichever one it is at the time.
    QCoreApplication::instance()->installEventFilter(this);
}

KeyboardOnPress::~KeyboardOnPress()
{
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

bool KeyboardOnPress::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && request_ && watched->isWindowType()
        && watched == window_->windowHandle() && QGuiApplication::focusWindow() != window_->windowHandle()) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        request_->start(focusTargetAt(window_, pos), KeyboardFocusReturn::Hold::briefly);
    }
    return QObject::eventFilter(watched, event);
}
