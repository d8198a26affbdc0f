#pragma once

#include <QChar>
#include <QtGlobal>

#include <optional>

class QKeyEvent;

// How the panel reads a key press: single keys by their position (the stored
// key codes of the US Apple keyboard), Ctrl shortcuts by the character typed.
namespace HistoryPanelKeys {

struct Press {
    std::optional<quint32> keyCode;
    quint32 modifiers = 0; // Carbon bits of Ctrl (Command), Shift, Alt, Super
    // The character of the key without its modifiers, lower-cased ("/" also for "?").
    std::optional<QChar> character;
    // No modifier at all (Caps Lock and the keypad included).
    bool noFlags = false;
};

Press read(const QKeyEvent& event);

} // namespace HistoryPanelKeys
