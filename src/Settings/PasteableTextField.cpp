/*
 * Takes the editing keys before QLineEdit sees them and passes them to EditingShortcut. event
 * claims such a key, which then arrives in keyPressEvent to be carried out.
 */
#include "Settings/PasteableTextField.h"

#include "Settings/EditingShortcut.h"

#include <QKeyEvent>

PasteableTextField::PasteableTextField(Kind kind, QWidget* parent)
    : QLineEdit(parent)
{
    if (kind == Kind::secure) {
        setEchoMode(QLineEdit::Password);
    }
}

bool PasteableTextField::event(QEvent* event)
{
    // Accepting this event makes Qt deliver the key to the field instead of triggering a shortcut
    // of the window.
    if (event->type() == QEvent::ShortcutOverride && EditingShortcut::matches(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void PasteableTextField::keyPressEvent(QKeyEvent* event)
{
    if (EditingShortcut::matches(*event)) {
        // A hidden secret is never copied or cut: only paste and select-all act.
        if (echoMode() == QLineEdit::Normal || event->key() == Qt::Key_V || event->key() == Qt::Key_A) {
            EditingShortcut::dispatch(*event, *this);
        }
        // Accepted even when nothing was done, so a refused copy goes no further.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void PasteableTextField::mousePressEvent(QMouseEvent* event)
{
    // A click that also brings the focus calls this twice, so the callback must bear repeats.
    if (onFocus) {
        onFocus(this);
    }
    QLineEdit::mousePressEvent(event);
}

void PasteableTextField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (onFocus) {
        onFocus(this);
    }
}
