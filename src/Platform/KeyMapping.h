#pragma once

#include "Platform/KeyCodes.h"

#include <QString>
#include <Qt>
#include <QtGlobal>

#include <optional>

class QKeyEvent;

// Shortcuts are stored as the key codes of the US Apple keyboard and the
// Carbon modifier bits. This maps them to and from the keys of a PC keyboard
// by physical position (X11 keycodes of the evdev keymap), and from Qt's key
// values where a platform reports no keycode (offscreen). Modifiers map by
// role: Command is Ctrl, Option is Alt, Control is Super.
namespace KeyMapping {

// Carbon modifier bits.
inline constexpr quint32 cmdKey = 0x100;
inline constexpr quint32 shiftKey = 0x200;
inline constexpr quint32 optionKey = 0x800;
inline constexpr quint32 controlKey = 0x1000;
inline constexpr quint32 allModifiers = cmdKey | shiftKey | optionKey | controlKey;

// The key code of the key at an X11 keycode's position; nothing for keys the
// Apple keyboard lacks.
std::optional<quint32> keyCodeFromX11Keycode(quint32 x11Keycode);
// The X11 keycode at a key code's position; nothing when a PC keyboard has
// no such key.
std::optional<quint32> x11KeycodeFromKeyCode(quint32 keyCode);
// The key code a US layout gives a Qt key; keypad keys need keypad true.
std::optional<quint32> keyCodeFromQtKey(int qtKey, bool keypad);
// The name shortcuts show a key with ("A", "F5", "Esc", "←"): letters,
// digits, punctuation, F1 to F20 and fourteen special keys; nothing for the
// others.
std::optional<QString> keyName(quint32 keyCode);
// F1 to F20, the keys a global shortcut may use without a modifier.
bool isFunctionKey(quint32 keyCode);

// The key code of a key event: by its keycode when the platform reports one,
// by its Qt key otherwise.
std::optional<quint32> keyCode(const QKeyEvent& event);
// Ctrl, Alt, Shift and Super as Carbon bits; other modifiers are dropped.
quint32 carbonModifiers(Qt::KeyboardModifiers modifiers);
Qt::KeyboardModifiers qtModifiers(quint32 carbonModifiers);

// X11 core modifier masks (ShiftMask, ControlMask, Mod1Mask, Mod4Mask) of
// the four Carbon bits.
quint16 x11ModifierMask(quint32 carbonModifiers);

} // namespace KeyMapping
