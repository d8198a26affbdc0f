#pragma once

class QKeyEvent;
class QLineEdit;

// Ctrl+X, Ctrl+C, Ctrl+V and Ctrl+A in the settings' text fields, handled by
// the field itself so that no window shortcut can take them. Only Ctrl alone
// counts: with Shift, Alt, Super or the keypad the key is not one of them.
namespace EditingShortcut {

// Whether the event is one of the four keys.
bool matches(const QKeyEvent& event);
// Performs the key on the field; false when the event is not one of them.
bool dispatch(const QKeyEvent& event, QLineEdit& field);

} // namespace EditingShortcut
