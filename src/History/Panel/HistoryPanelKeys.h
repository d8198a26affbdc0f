#pragma once

#include <QChar>
#include <QtGlobal>

#include <optional>

class QKeyEvent;

// How the panel reads a key press: single keys by their position (the stored
// key codes of the US Apple keyboard), Ctrl shortcuts by the character typed.
namespace HistoryPanelKeys {

inline constexpr quint32 a = 0;
inline constexpr quint32 k = 40;
inline constexpr quint32 slash = 44;
inline constexpr quint32 space = 49;
inline constexpr quint32 escape = 53;
inline constexpr quint32 leftArrow = 123;
inline constexpr quint32 rightArrow = 124;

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
