/*
 * Installs itself as an application-wide event filter for its own lifetime and passes key presses
 * aimed at widgets to the handler, whose answer decides whether they travel on.
 */
#include "Settings/RecordingKeyMonitor.h"

#include <QApplication>
#include <QKeyEvent>

RecordingKeyMonitor::RecordingKeyMonitor(Handler handler)
    : handler_(std::move(handler))
{
    qApp->installEventFilter(this);
}

RecordingKeyMonitor::~RecordingKeyMonitor()
{
    qApp->removeEventFilter(this);
}

bool RecordingKeyMonitor::isModifierKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

bool RecordingKeyMonitor::eventFilter(QObject* watched, QEvent* event)
{
    // Qt delivers a key event to the native window object before the widget; that first pass is
    // not for the handler.
    if (!watched->isWidgetType()) {
        return false;
    }
    // ShortcutOverride precedes shortcut matching; accepting it makes Ctrl+S arrive as a plain
    // KeyPress.
    if (event->type() == QEvent::ShortcutOverride) {
        if (!isModifierKey(static_cast<QKeyEvent*>(event)->key())) {
            event->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        return handler_(*static_cast<QKeyEvent*>(event));
    }
    return false;
}
