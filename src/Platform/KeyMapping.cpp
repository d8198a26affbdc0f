#include "Platform/KeyMapping.h"

#include <QKeyEvent>

#include <array>
#include <utility>

namespace {

// Apple key code, X11 keycode (Linux input code + 8) of the key in the same
// place on a PC keyboard.
constexpr std::pair<quint32, quint32> kPositions[] = {
    // Letters.
    { 0x00, 38 },
    { 0x0B, 56 },
    { 0x08, 54 },
    { 0x02, 40 },
    { 0x0E, 26 },
    { 0x03, 41 },
    { 0x05, 42 },
    { 0x04, 43 },
    { 0x22, 31 },
    { 0x26, 44 },
    { 0x28, 45 },
    { 0x25, 46 },
    { 0x2E, 58 },
    { 0x2D, 57 },
    { 0x1F, 32 },
    { 0x23, 33 },
    { 0x0C, 24 },
    { 0x0F, 27 },
    { 0x01, 39 },
    { 0x11, 28 },
    { 0x20, 30 },
    { 0x09, 55 },
    { 0x0D, 25 },
    { 0x07, 53 },
    { 0x10, 29 },
    { 0x06, 52 },
    // Digits 1 to 9, then 0.
    { 0x12, 10 },
    { 0x13, 11 },
    { 0x14, 12 },
    { 0x15, 13 },
    { 0x17, 14 },
    { 0x16, 15 },
    { 0x1A, 16 },
    { 0x1C, 17 },
    { 0x19, 18 },
    { 0x1D, 19 },
    // - = [ ] \ ; ' , . / ` and the ISO key beside left Shift.
    { 0x1B, 20 },
    { 0x18, 21 },
    { 0x21, 34 },
    { 0x1E, 35 },
    { 0x2A, 51 },
    { 0x29, 47 },
    { 0x27, 48 },
    { 0x2B, 59 },
    { 0x2F, 60 },
    { 0x2C, 61 },
    { 0x32, 49 },
    { 0x0A, 94 },
    // Return, Tab, Space, Backspace, Escape, Insert (Help), Delete, Home, End,
    // Page Up, Page Down, arrows.
    { 0x24, 36 },
    { 0x30, 23 },
    { 0x31, 65 },
    { 0x33, 22 },
    { 0x35, 9 },
    { 0x72, 118 },
    { 0x75, 119 },
    { 0x73, 110 },
    { 0x77, 115 },
    { 0x74, 112 },
    { 0x79, 117 },
    { 0x7B, 113 },
    { 0x7C, 114 },
    { 0x7E, 111 },
    { 0x7D, 116 },
    // F1 to F20.
    { 0x7A, 67 },
    { 0x78, 68 },
    { 0x63, 69 },
    { 0x76, 70 },
    { 0x60, 71 },
    { 0x61, 72 },
    { 0x62, 73 },
    { 0x64, 74 },
    { 0x65, 75 },
    { 0x6D, 76 },
    { 0x67, 95 },
    { 0x6F, 96 },
    { 0x69, 191 },
    { 0x6B, 192 },
    { 0x71, 193 },
    { 0x6A, 194 },
    { 0x40, 195 },
    { 0x4F, 196 },
    { 0x50, 197 },
    { 0x5A, 198 },
    // Keypad 0 to 9, decimal, multiply, plus, minus, divide, enter, equals,
    // clear (Num Lock).
    { 0x52, 90 },
    { 0x53, 87 },
    { 0x54, 88 },
    { 0x55, 89 },
    { 0x56, 83 },
    { 0x57, 84 },
    { 0x58, 85 },
    { 0x59, 79 },
    { 0x5B, 80 },
    { 0x5C, 81 },
    { 0x41, 91 },
    { 0x43, 63 },
    { 0x45, 86 },
    { 0x4E, 82 },
    { 0x4B, 106 },
    { 0x4C, 104 },
    { 0x51, 125 },
    { 0x47, 77 },
    // Modifiers by role: Ctrl is Command, Alt is Option, Super is Control.
    { 0x37, 37 },
    { 0x36, 105 },
    { 0x3A, 64 },
    { 0x3D, 108 },
    { 0x3B, 133 },
    { 0x3E, 134 },
    { 0x38, 50 },
    { 0x3C, 62 },
    { 0x39, 66 },
    // Volume.
    { 0x4A, 121 },
    { 0x49, 122 },
    { 0x48, 123 },
};

// Qt key of a US layout (unshifted and shifted), Apple key code.
constexpr std::pair<int, quint32> kQtKeys[] = {
    { Qt::Key_A, 0x00 },
    { Qt::Key_B, 0x0B },
    { Qt::Key_C, 0x08 },
    { Qt::Key_D, 0x02 },
    { Qt::Key_E, 0x0E },
    { Qt::Key_F, 0x03 },
    { Qt::Key_G, 0x05 },
    { Qt::Key_H, 0x04 },
    { Qt::Key_I, 0x22 },
    { Qt::Key_J, 0x26 },
    { Qt::Key_K, 0x28 },
    { Qt::Key_L, 0x25 },
    { Qt::Key_M, 0x2E },
    { Qt::Key_N, 0x2D },
    { Qt::Key_O, 0x1F },
    { Qt::Key_P, 0x23 },
    { Qt::Key_Q, 0x0C },
    { Qt::Key_R, 0x0F },
    { Qt::Key_S, 0x01 },
    { Qt::Key_T, 0x11 },
    { Qt::Key_U, 0x20 },
    { Qt::Key_V, 0x09 },
    { Qt::Key_W, 0x0D },
    { Qt::Key_X, 0x07 },
    { Qt::Key_Y, 0x10 },
    { Qt::Key_Z, 0x06 },
    { Qt::Key_1, 0x12 },
    { Qt::Key_2, 0x13 },
    { Qt::Key_3, 0x14 },
    { Qt::Key_4, 0x15 },
    { Qt::Key_5, 0x17 },
    { Qt::Key_6, 0x16 },
    { Qt::Key_7, 0x1A },
    { Qt::Key_8, 0x1C },
    { Qt::Key_9, 0x19 },
    { Qt::Key_0, 0x1D },
    { Qt::Key_Exclam, 0x12 },
    { Qt::Key_At, 0x13 },
    { Qt::Key_NumberSign, 0x14 },
    { Qt::Key_Dollar, 0x15 },
    { Qt::Key_Percent, 0x17 },
    { Qt::Key_AsciiCircum, 0x16 },
    { Qt::Key_Ampersand, 0x1A },
    { Qt::Key_Asterisk, 0x1C },
    { Qt::Key_ParenLeft, 0x19 },
    { Qt::Key_ParenRight, 0x1D },
    { Qt::Key_Minus, 0x1B },
    { Qt::Key_Underscore, 0x1B },
    { Qt::Key_Equal, 0x18 },
    { Qt::Key_Plus, 0x18 },
    { Qt::Key_BracketLeft, 0x21 },
    { Qt::Key_BraceLeft, 0x21 },
    { Qt::Key_BracketRight, 0x1E },
    { Qt::Key_BraceRight, 0x1E },
    { Qt::Key_Backslash, 0x2A },
    { Qt::Key_Bar, 0x2A },
    { Qt::Key_Semicolon, 0x29 },
    { Qt::Key_Colon, 0x29 },
    { Qt::Key_Apostrophe, 0x27 },
    { Qt::Key_QuoteDbl, 0x27 },
    { Qt::Key_Comma, 0x2B },
    { Qt::Key_Less, 0x2B },
    { Qt::Key_Period, 0x2F },
    { Qt::Key_Greater, 0x2F },
    { Qt::Key_Slash, 0x2C },
    { Qt::Key_Question, 0x2C },
    { Qt::Key_QuoteLeft, 0x32 },
    { Qt::Key_AsciiTilde, 0x32 },
    { Qt::Key_Return, 0x24 },
    { Qt::Key_Enter, 0x4C },
    { Qt::Key_Tab, 0x30 },
    { Qt::Key_Backtab, 0x30 },
    { Qt::Key_Space, 0x31 },
    { Qt::Key_Backspace, 0x33 },
    { Qt::Key_Escape, 0x35 },
    { Qt::Key_Insert, 0x72 },
    { Qt::Key_Delete, 0x75 },
    { Qt::Key_Home, 0x73 },
    { Qt::Key_End, 0x77 },
    { Qt::Key_PageUp, 0x74 },
    { Qt::Key_PageDown, 0x79 },
    { Qt::Key_Left, 0x7B },
    { Qt::Key_Right, 0x7C },
    { Qt::Key_Up, 0x7E },
    { Qt::Key_Down, 0x7D },
    { Qt::Key_F1, 0x7A },
    { Qt::Key_F2, 0x78 },
    { Qt::Key_F3, 0x63 },
    { Qt::Key_F4, 0x76 },
    { Qt::Key_F5, 0x60 },
    { Qt::Key_F6, 0x61 },
    { Qt::Key_F7, 0x62 },
    { Qt::Key_F8, 0x64 },
    { Qt::Key_F9, 0x65 },
    { Qt::Key_F10, 0x6D },
    { Qt::Key_F11, 0x67 },
    { Qt::Key_F12, 0x6F },
    { Qt::Key_F13, 0x69 },
    { Qt::Key_F14, 0x6B },
};

// Keys that Qt reports as themselves on the keypad, with the keypad flag.
constexpr std::pair<int, quint32> kQtKeypadKeys[] = {
    { Qt::Key_0, 0x52 },
    { Qt::Key_1, 0x53 },
    { Qt::Key_2, 0x54 },
    { Qt::Key_3, 0x55 },
    { Qt::Key_4, 0x56 },
    { Qt::Key_5, 0x57 },
    { Qt::Key_6, 0x58 },
    { Qt::Key_7, 0x59 },
    { Qt::Key_8, 0x5B },
    { Qt::Key_9, 0x5C },
    { Qt::Key_Period, 0x41 },
    { Qt::Key_Asterisk, 0x43 },
    { Qt::Key_Plus, 0x45 },
    { Qt::Key_Minus, 0x4E },
    { Qt::Key_Slash, 0x4B },
    { Qt::Key_Enter, 0x4C },
    { Qt::Key_Equal, 0x51 },
};

template <typename Table, typename Key> auto findSecond(const Table& table, Key key) -> std::optional<quint32>
{
    for (const auto& [first, second] : table) {
        if (first == key) {
            return second;
        }
    }
    return std::nullopt;
}

} // namespace

namespace KeyMapping {

std::optional<quint32> keyCodeFromX11Keycode(quint32 x11Keycode)
{
    for (const auto& [keyCode, x11] : kPositions) {
        if (x11 == x11Keycode) {
            return keyCode;
        }
    }
    return std::nullopt;
}

std::optional<quint32> x11KeycodeFromKeyCode(quint32 keyCode)
{
    return findSecond(kPositions, keyCode);
}

std::optional<quint32> keyCodeFromQtKey(int qtKey, bool keypad)
{
    if (keypad) {
        if (const auto code = findSecond(kQtKeypadKeys, qtKey)) {
            return code;
        }
    }
    if (qtKey >= Qt::Key_F15 && qtKey <= Qt::Key_F20) {
        constexpr std::array<quint32, 6> upper { 0x71, 0x6A, 0x40, 0x4F, 0x50, 0x5A };
        return upper[static_cast<std::size_t>(qtKey - Qt::Key_F15)];
    }
    return findSecond(kQtKeys, qtKey);
}

std::optional<quint32> keyCode(const QKeyEvent& event)
{
    if (event.nativeScanCode() != 0) {
        if (const auto code = keyCodeFromX11Keycode(event.nativeScanCode())) {
            return code;
        }
    }
    return keyCodeFromQtKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

quint32 carbonModifiers(Qt::KeyboardModifiers modifiers)
{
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
    Qt::KeyboardModifiers modifiers;
    modifiers.setFlag(Qt::ControlModifier, (carbonModifiers & cmdKey) != 0);
    modifiers.setFlag(Qt::ShiftModifier, (carbonModifiers & shiftKey) != 0);
    modifiers.setFlag(Qt::AltModifier, (carbonModifiers & optionKey) != 0);
    modifiers.setFlag(Qt::MetaModifier, (carbonModifiers & controlKey) != 0);
    return modifiers;
}

quint16 x11ModifierMask(quint32 carbonModifiers)
{
    constexpr quint16 shiftMask = 1 << 0;
    constexpr quint16 controlMask = 1 << 2;
    constexpr quint16 mod1Mask = 1 << 3;
    constexpr quint16 mod4Mask = 1 << 6;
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
