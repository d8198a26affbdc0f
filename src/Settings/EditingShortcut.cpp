/*
 * Recognises four Ctrl keys and carries them out on a line edit; dispatch() relies on matches() to
 * turn other keys away.
 */
#include "Settings/EditingShortcut.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace EditingShortcut {

bool matches(const QKeyEvent& event)
{
    if (event.modifiers() != Qt::ControlModifier) {
        return false;
    }
    const int key = event.key();
    return key == Qt::Key_X || key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_A;
}

bool dispatch(const QKeyEvent& event, QLineEdit& field)
{
    if (!matches(event)) {
        return false;
    }
    switch (event.key()) {
    case Qt::Key_X:
        field.cut();
        break;
    case Qt::Key_C:
        field.copy();
        break;
    case Qt::Key_V:
        field.paste();
        break;
    // This is Key_A; a key added to matches() needs its own case or it would select all.
    default:
        field.selectAll();
        break;
    }
    return true;
}

} // namespace EditingShortcut
