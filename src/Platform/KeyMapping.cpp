/*
 * Translates keys between three numberings, the stored key codes, X11 keycodes and Qt keys, and
 * modifiers between Carbon bits, Qt flags and X11 masks. The key lookups are linear scans over one
 * constant table, kKeys, so both directions agree as long as codes and X11 keycodes each stay
 * unique in it. A key event goes through keyCode, which tries the physical position first and
 * falls back to the Qt key. Nothing is changed at run time, so the functions can be called in any
 * order.
 */
#include "Platform/KeyMapping.h"

#include <QKeyEvent>

namespace {

using namespace KeyMapping;

// Separates keys that share a Qt key: Qt::Key_1 is in the row of the main 1 (X11 keycode 10) and
// in that of keypad 1 (87).
enum class Pad { main, keypad };

// Every key a shortcut can name, once: its code; the X11 keycode of the key
// in the same place on a PC keyboard (evdev: Linux input code + 8); the Qt
// keys a US layout gives it, unshifted and shifted (0 for none); the name
// shortcuts show it with (none for keys a shortcut does not show); and
// whether it is on the keypad.
struct Key {
    quint32 code;
    // Linux input code plus 8: A is input code 30, hence 38 in its row.
    quint32 x11Keycode;
    int qtKey;
    // Qt reports the key of the shifted character, so Shift+1 arrives as Qt::Key_Exclam and would
    // not match qtKey. Letters need no second value, since Qt::Key_A stands for both cases.
    int shiftedQtKey;
    const char* name;
    Pad pad = Pad::main;
};

// Names are UTF-8.
constexpr Key kKeys[] = {
    { kVK_ANSI_A, 38, Qt::Key_A, 0, "A" },
    { kVK_ANSI_B, 56, Qt::Key_B, 0, "B" },
    { kVK_ANSI_C, 54, Qt::Key_C, 0, "C" },
    { kVK_ANSI_D, 40, Qt::Key_D, 0, "D" },
    { kVK_ANSI_E, 26, Qt::Key_E, 0, "E" },
    { kVK_ANSI_F, 41, Qt::Key_F, 0, "F" },
    { kVK_ANSI_G, 42, Qt::Key_G, 0, "G" },
    { kVK_ANSI_H, 43, Qt::Key_H, 0, "H" },
    { kVK_ANSI_I, 31, Qt::Key_I, 0, "I" },
    { kVK_ANSI_J, 44, Qt::Key_J, 0, "J" },
    { kVK_ANSI_K, 45, Qt::Key_K, 0, "K" },
    { kVK_ANSI_L, 46, Qt::Key_L, 0, "L" },
    { kVK_ANSI_M, 58, Qt::Key_M, 0, "M" },
    { kVK_ANSI_N, 57, Qt::Key_N, 0, "N" },
    { kVK_ANSI_O, 32, Qt::Key_O, 0, "O" },
    { kVK_ANSI_P, 33, Qt::Key_P, 0, "P" },
    { kVK_ANSI_Q, 24, Qt::Key_Q, 0, "Q" },
    { kVK_ANSI_R, 27, Qt::Key_R, 0, "R" },
    { kVK_ANSI_S, 39, Qt::Key_S, 0, "S" },
    { kVK_ANSI_T, 28, Qt::Key_T, 0, "T" },
    { kVK_ANSI_U, 30, Qt::Key_U, 0, "U" },
    { kVK_ANSI_V, 55, Qt::Key_V, 0, "V" },
    { kVK_ANSI_W, 25, Qt::Key_W, 0, "W" },
    { kVK_ANSI_X, 53, Qt::Key_X, 0, "X" },
    { kVK_ANSI_Y, 29, Qt::Key_Y, 0, "Y" },
    { kVK_ANSI_Z, 52, Qt::Key_Z, 0, "Z" },
    { kVK_ANSI_1, 10, Qt::Key_1, Qt::Key_Exclam, "1" },
    { kVK_ANSI_2, 11, Qt::Key_2, Qt::Key_At, "2" },
    { kVK_ANSI_3, 12, Qt::Key_3, Qt::Key_NumberSign, "3" },
    { kVK_ANSI_4, 13, Qt::Key_4, Qt::Key_Dollar, "4" },
    { kVK_ANSI_5, 14, Qt::Key_5, Qt::Key_Percent, "5" },
    { kVK_ANSI_6, 15, Qt::Key_6, Qt::Key_AsciiCircum, "6" },
    { kVK_ANSI_7, 16, Qt::Key_7, Qt::Key_Ampersand, "7" },
    { kVK_ANSI_8, 17, Qt::Key_8, Qt::Key_Asterisk, "8" },
    { kVK_ANSI_9, 18, Qt::Key_9, Qt::Key_ParenLeft, "9" },
    { kVK_ANSI_0, 19, Qt::Key_0, Qt::Key_ParenRight, "0" },
    { kVK_ANSI_Minus, 20, Qt::Key_Minus, Qt::Key_Underscore, "-" },
    { kVK_ANSI_Equal, 21, Qt::Key_Equal, Qt::Key_Plus, "=" },
    { kVK_ANSI_LeftBracket, 34, Qt::Key_BracketLeft, Qt::Key_BraceLeft, "[" },
    { kVK_ANSI_RightBracket, 35, Qt::Key_BracketRight, Qt::Key_BraceRight, "]" },
    { kVK_ANSI_Backslash, 51, Qt::Key_Backslash, Qt::Key_Bar, "\\" },
    { kVK_ANSI_Semicolon, 47, Qt::Key_Semicolon, Qt::Key_Colon, ";" },
    { kVK_ANSI_Quote, 48, Qt::Key_Apostrophe, Qt::Key_QuoteDbl, "'" },
    { kVK_ANSI_Comma, 59, Qt::Key_Comma, Qt::Key_Less, "," },
    { kVK_ANSI_Period, 60, Qt::Key_Period, Qt::Key_Greater, "." },
    { kVK_ANSI_Slash, 61, Qt::Key_Slash, Qt::Key_Question, "/" },
    { kVK_ANSI_Grave, 49, Qt::Key_QuoteLeft, Qt::Key_AsciiTilde, "`" },
    { kVK_ISO_Section, 94, 0, 0, nullptr },
    { kVK_Return, 36, Qt::Key_Return, 0, "Return" },
    { kVK_Tab, 23, Qt::Key_Tab, Qt::Key_Backtab, "Tab" },
    { kVK_Space, 65, Qt::Key_Space, 0, "Space" },
    { kVK_Delete, 22, Qt::Key_Backspace, 0, "Delete" },
    { kVK_Escape, 9, Qt::Key_Escape, 0, "Esc" },
    { kVK_Help, 118, Qt::Key_Insert, 0, nullptr },
    { kVK_ForwardDelete, 119, Qt::Key_Delete, 0, "Fwd Del" },
    { kVK_Home, 110, Qt::Key_Home, 0, "Home" },
    { kVK_End, 115, Qt::Key_End, 0, "End" },
    { kVK_PageUp, 112, Qt::Key_PageUp, 0, "PgUp" },
    { kVK_PageDown, 117, Qt::Key_PageDown, 0, "PgDn" },
    { kVK_LeftArrow, 113, Qt::Key_Left, 0, "\u2190" },
    { kVK_RightArrow, 114, Qt::Key_Right, 0, "\u2192" },
    { kVK_UpArrow, 111, Qt::Key_Up, 0, "\u2191" },
    { kVK_DownArrow, 116, Qt::Key_Down, 0, "\u2193" },
    { kVK_F1, 67, Qt::Key_F1, 0, "F1" },
    { kVK_F2, 68, Qt::Key_F2, 0, "F2" },
    { kVK_F3, 69, Qt::Key_F3, 0, "F3" },
    { kVK_F4, 70, Qt::Key_F4, 0, "F4" },
    { kVK_F5, 71, Qt::Key_F5, 0, "F5" },
    { kVK_F6, 72, Qt::Key_F6, 0, "F6" },
    { kVK_F7, 73, Qt::Key_F7, 0, "F7" },
    { kVK_F8, 74, Qt::Key_F8, 0, "F8" },
    { kVK_F9, 75, Qt::Key_F9, 0, "F9" },
    { kVK_F10, 76, Qt::Key_F10, 0, "F10" },
    { kVK_F11, 95, Qt::Key_F11, 0, "F11" },
    { kVK_F12, 96, Qt::Key_F12, 0, "F12" },
    { kVK_F13, 191, Qt::Key_F13, 0, "F13" },
    { kVK_F14, 192, Qt::Key_F14, 0, "F14" },
    { kVK_F15, 193, Qt::Key_F15, 0, "F15" },
    { kVK_F16, 194, Qt::Key_F16, 0, "F16" },
    { kVK_F17, 195, Qt::Key_F17, 0, "F17" },
    { kVK_F18, 196, Qt::Key_F18, 0, "F18" },
    { kVK_F19, 197, Qt::Key_F19, 0, "F19" },
    { kVK_F20, 198, Qt::Key_F20, 0, "F20" },
    { kVK_ANSI_Keypad0, 90, Qt::Key_0, 0, nullptr, Pad::keypad },
    { kVK_ANSI_Keypad1, 87, Qt::Key_1, 0, nullptr, Pad::keypad },
    { kVK_ANSI_Keypad2, 88, Qt::Key_2, 0, nullptr, Pad::keypad },
    { kVK_ANSI_Keypad3, 89, Qt::Key_3, 0, nullptr, Pad::keypad },
    { kVK_ANSI_Keypad4, 83, Qt::Key_4, 0, nullptr, Pad::keypad },
    { kVK_ANSI_Keypad5, 84, Qt::Key_5, 0, nullptr, Pad::keypad },
    { kVK_ANSI_Keypad6, 85, Qt::Key_6, 0, nullptr, Pad::keypad },
    { kVK_ANSI_Keypad7, 79, Qt::Key_7, 0, nullptr, Pad::keypad },
    { kVK_ANSI_Keypad8, 80, Qt::Key_8, 0, nullptr, Pad::keypad },
    { kVK_ANSI_Keypad9, 81, Qt::Key_9, 0, nullptr, Pad::keypad },
    { kVK_ANSI_KeypadDecimal, 91, Qt::Key_Period, 0, nullptr, Pad::keypad },
    { kVK_ANSI_KeypadMultiply, 63, Qt::Key_Asterisk, 0, nullptr, Pad::keypad },
    { kVK_ANSI_KeypadPlus, 86, Qt::Key_Plus, 0, nullptr, Pad::keypad },
    { kVK_ANSI_KeypadMinus, 82, Qt::Key_Minus, 0, nullptr, Pad::keypad },
    { kVK_ANSI_KeypadDivide, 106, Qt::Key_Slash, 0, nullptr, Pad::keypad },
    { kVK_ANSI_KeypadEnter, 104, Qt::Key_Enter, 0, nullptr, Pad::keypad },
    { kVK_ANSI_KeypadEquals, 125, Qt::Key_Equal, 0, nullptr, Pad::keypad },
    { kVK_ANSI_KeypadClear, 77, 0, 0, nullptr, Pad::keypad }, // Num Lock
    // Modifiers by role: Ctrl is Command, Alt is Option, Super is Control.
    { kVK_Command, 37, 0, 0, nullptr },
    { kVK_RightCommand, 105, 0, 0, nullptr },
    { kVK_Option, 64, 0, 0, nullptr },
    { kVK_RightOption, 108, 0, 0, nullptr },
    { kVK_Control, 133, 0, 0, nullptr },
    { kVK_RightControl, 134, 0, 0, nullptr },
    { kVK_Shift, 50, 0, 0, nullptr },
    { kVK_RightShift, 62, 0, 0, nullptr },
    { kVK_CapsLock, 66, 0, 0, nullptr },
    { kVK_Mute, 121, 0, 0, nullptr },
    { kVK_VolumeDown, 122, 0, 0, nullptr },
    { kVK_VolumeUp, 123, 0, 0, nullptr },
};

// The returned pointer is into the constant table, so it stays valid for the whole run. Null means
// the code has no row, as with kVK_Function.
const Key* byCode(quint32 keyCode)
{
    for (const Key& key : kKeys) {
        if (key.code == keyCode) {
            return &key;
        }
    }
    return nullptr;
}

// The key a Qt key names on one part of the keyboard.
std::optional<quint32> byQtKey(int qtKey, Pad pad)
{
    for (const Key& key : kKeys) {
        // The pad has to match as well: Qt::Key_Plus gives kVK_ANSI_Equal on the main block,
        // through its shifted key, and kVK_ANSI_KeypadPlus on the keypad. Callers must not pass 0,
        // which would match the empty shifted key of many rows.
        if (key.pad == pad && (key.qtKey == qtKey || key.shiftedQtKey == qtKey)) {
            return key.code;
        }
    }
    return std::nullopt;
}

} // namespace

namespace KeyMapping {

std::optional<quint32> keyCodeFromX11Keycode(quint32 x11Keycode)
{
    for (const Key& key : kKeys) {
        // X11 keycode 38 gives 0x00, the code of A, so a caller has to test whether the optional
        // holds a value, not whether the value is nonzero.
        if (key.x11Keycode == x11Keycode) {
            return key.code;
        }
    }
    return std::nullopt;
}

std::optional<quint32> x11KeycodeFromKeyCode(quint32 keyCode)
{
    if (const Key* key = byCode(keyCode)) {
        return key->x11Keycode;
    }
    return std::nullopt;
}

std::optional<quint32> keyCodeFromQtKey(int qtKey, bool keypad)
{
    // Keypad keys other than Enter share their Qt key with a key of the main
    // block; the keypad flag tells them apart.
    if (qtKey == 0) {
        // Without this check a Qt key of 0 would match the first main row, whose shifted key is 0,
        // and come out as A.
        return std::nullopt;
    }
    // The flag only sets the order of the two searches. With Num Lock off, keypad 7 can arrive as
    // Qt::Key_Home with the keypad flag; no keypad row has that key, so the second search gives
    // kVK_Home. In the same way Qt::Key_Enter without the flag still finds kVK_ANSI_KeypadEnter.
    const Pad first = keypad ? Pad::keypad : Pad::main;
    const Pad second = keypad ? Pad::main : Pad::keypad;
    if (const auto code = byQtKey(qtKey, first)) {
        return code;
    }
    return byQtKey(qtKey, second);
}

std::optional<QString> keyName(quint32 keyCode)
{
    const Key* key = byCode(keyCode);
    // Two cases end here: a code without a row, and a row without a name, such as a modifier or a
    // keypad key.
    if (!key || !key->name) {
        return std::nullopt;
    }
    return QString::fromUtf8(key->name);
}

bool isFunctionKey(quint32 keyCode)
{
    const Key* key = byCode(keyCode);
    // Works because Qt numbers F1 to F20 without gaps; rows with a Qt key of 0 fall below the
    // range.
    return key && key->qtKey >= Qt::Key_F1 && key->qtKey <= Qt::Key_F20;
}

std::optional<quint32> keyCode(const QKeyEvent& event)
{
    // On X11 the native scan code is the X11 keycode. Taking it first makes the result independent
    // of the layout: on a French keyboard the key that types A has keycode 24 and gives
    // kVK_ANSI_Q. A scan code of 0, or one without a row, goes on to the Qt key.
    if (event.nativeScanCode() != 0) {
        if (const auto code = keyCodeFromX11Keycode(event.nativeScanCode())) {
            return code;
        }
    }
    return keyCodeFromQtKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

quint32 carbonModifiers(Qt::KeyboardModifiers modifiers)
{
    // Ctrl+Shift gives 0x100 | 0x200 = 0x300. Left and right keys end in the same bit, as Qt's
    // flags don't tell them apart.
    quint32 bits = 0;
    if (modifiers.testFlag(Qt::ControlModifier)) {
        bits |= cmdKey;
    }
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        bits |= shiftKey;
    }
    if (modifiers.testFlag(Qt::AltModifier)) {
        bits |= optionKey;
    }
    if (modifiers.testFlag(Qt::MetaModifier)) {
        bits |= controlKey;
    }
    return bits;
}

Qt::KeyboardModifiers qtModifiers(quint32 carbonModifiers)
{
    // Reverses carbonModifiers for the four bits; other bits of the input are ignored.
    Qt::KeyboardModifiers modifiers;
    modifiers.setFlag(Qt::ControlModifier, (carbonModifiers & cmdKey) != 0);
    modifiers.setFlag(Qt::ShiftModifier, (carbonModifiers & shiftKey) != 0);
    modifiers.setFlag(Qt::AltModifier, (carbonModifiers & optionKey) != 0);
    modifiers.setFlag(Qt::MetaModifier, (carbonModifiers & controlKey) != 0);
    return modifiers;
}

quint16 x11ModifierMask(quint32 carbonModifiers)
{
    // Bit positions of the X11 core protocol. That Mod1 carries Alt and Mod4 carries Super is the
    // usual keymap assignment, not part of the protocol.
    constexpr quint16 shiftMask = 1 << 0;
    constexpr quint16 controlMask = 1 << 2;
    constexpr quint16 mod1Mask = 1 << 3;
    constexpr quint16 mod4Mask = 1 << 6;
    // 0x900, Command with Option, becomes 4 | 8 = 12. The mask never contains the Caps Lock or Num
    // Lock bits, while X11 does count these locks in the state of a key event.
    quint16 mask = 0;
    if (carbonModifiers & cmdKey) {
        mask |= controlMask;
    }
    if (carbonModifiers & shiftKey) {
        mask |= shiftMask;
    }
    if (carbonModifiers & optionKey) {
        mask |= mod1Mask;
    }
    if (carbonModifiers & controlKey) {
        mask |= mod4Mask;
    }
    return mask;
}

} // namespace KeyMapping
