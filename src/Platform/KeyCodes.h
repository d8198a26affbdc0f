/*
 * Gives each key a fixed number that stands for its place on the keyboard, not for the character
 * it types. The values are constants with no logic, grouped by kind of key; within a group they
 * need not follow alphabetical or numerical order, and the ranges of the groups interleave. A
 * lookup therefore goes through a table, as KeyMapping.cpp does with kKeys, and not through
 * arithmetic or range tests on the codes. Shortcuts are stored as these numbers, so changing a
 * value would change the key that an already stored shortcut means.
 */
#pragma once

#include <QtGlobal>

// The key codes shortcuts are stored with: the virtual key codes of the US
// Apple keyboard, named by the key in each place. KeyMapping maps them to the
// keys of a PC keyboard.
namespace KeyMapping {

// Letters.
inline constexpr quint32 kVK_ANSI_A = 0x00;
// Code 0x00, just above, is the letter A, so zero is a real key here. The functions of KeyMapping
// say "no key" with an empty std::optional, never with a zero.
inline constexpr quint32 kVK_ANSI_S = 0x01;
inline constexpr quint32 kVK_ANSI_D = 0x02;
inline constexpr quint32 kVK_ANSI_F = 0x03;
inline constexpr quint32 kVK_ANSI_H = 0x04;
inline constexpr quint32 kVK_ANSI_G = 0x05;
inline constexpr quint32 kVK_ANSI_Z = 0x06;
inline constexpr quint32 kVK_ANSI_X = 0x07;
inline constexpr quint32 kVK_ANSI_C = 0x08;
inline constexpr quint32 kVK_ANSI_V = 0x09;
inline constexpr quint32 kVK_ANSI_B = 0x0B;
inline constexpr quint32 kVK_ANSI_Q = 0x0C;
inline constexpr quint32 kVK_ANSI_W = 0x0D;
inline constexpr quint32 kVK_ANSI_E = 0x0E;
inline constexpr quint32 kVK_ANSI_R = 0x0F;
inline constexpr quint32 kVK_ANSI_Y = 0x10;
inline constexpr quint32 kVK_ANSI_T = 0x11;
inline constexpr quint32 kVK_ANSI_O = 0x1F;
inline constexpr quint32 kVK_ANSI_U = 0x20;
inline constexpr quint32 kVK_ANSI_I = 0x22;
inline constexpr quint32 kVK_ANSI_P = 0x23;
inline constexpr quint32 kVK_ANSI_L = 0x25;
inline constexpr quint32 kVK_ANSI_J = 0x26;
inline constexpr quint32 kVK_ANSI_K = 0x28;
inline constexpr quint32 kVK_ANSI_N = 0x2D;
inline constexpr quint32 kVK_ANSI_M = 0x2E;

// Digits.
inline constexpr quint32 kVK_ANSI_1 = 0x12;
inline constexpr quint32 kVK_ANSI_2 = 0x13;
inline constexpr quint32 kVK_ANSI_3 = 0x14;
inline constexpr quint32 kVK_ANSI_4 = 0x15;
// 6 comes before 5 here: 0x16 is the 6 key and 0x17 the 5 key, so a digit can't be computed as
// 0x12 plus an offset.
inline constexpr quint32 kVK_ANSI_6 = 0x16;
inline constexpr quint32 kVK_ANSI_5 = 0x17;
inline constexpr quint32 kVK_ANSI_9 = 0x19;
inline constexpr quint32 kVK_ANSI_7 = 0x1A;
inline constexpr quint32 kVK_ANSI_8 = 0x1C;
inline constexpr quint32 kVK_ANSI_0 = 0x1D;

// Punctuation, and the ISO key beside left Shift.
inline constexpr quint32 kVK_ANSI_Equal = 0x18;
inline constexpr quint32 kVK_ANSI_Minus = 0x1B;
inline constexpr quint32 kVK_ANSI_RightBracket = 0x1E;
inline constexpr quint32 kVK_ANSI_LeftBracket = 0x21;
inline constexpr quint32 kVK_ANSI_Quote = 0x27;
inline constexpr quint32 kVK_ANSI_Semicolon = 0x29;
inline constexpr quint32 kVK_ANSI_Backslash = 0x2A;
inline constexpr quint32 kVK_ANSI_Comma = 0x2B;
inline constexpr quint32 kVK_ANSI_Slash = 0x2C;
inline constexpr quint32 kVK_ANSI_Period = 0x2F;
inline constexpr quint32 kVK_ANSI_Grave = 0x32;
// This key has an X11 keycode in kKeys but no Qt key and no name, so it is found by position alone
// and keyName gives nothing for it.
inline constexpr quint32 kVK_ISO_Section = 0x0A;

// Keypad.
inline constexpr quint32 kVK_ANSI_KeypadDecimal = 0x41;
inline constexpr quint32 kVK_ANSI_KeypadMultiply = 0x43;
inline constexpr quint32 kVK_ANSI_KeypadPlus = 0x45;
inline constexpr quint32 kVK_ANSI_KeypadClear = 0x47;
inline constexpr quint32 kVK_ANSI_KeypadDivide = 0x4B;
inline constexpr quint32 kVK_ANSI_KeypadEnter = 0x4C;
inline constexpr quint32 kVK_ANSI_KeypadMinus = 0x4E;
inline constexpr quint32 kVK_ANSI_KeypadEquals = 0x51;
inline constexpr quint32 kVK_ANSI_Keypad0 = 0x52;
inline constexpr quint32 kVK_ANSI_Keypad1 = 0x53;
inline constexpr quint32 kVK_ANSI_Keypad2 = 0x54;
inline constexpr quint32 kVK_ANSI_Keypad3 = 0x55;
inline constexpr quint32 kVK_ANSI_Keypad4 = 0x56;
inline constexpr quint32 kVK_ANSI_Keypad5 = 0x57;
inline constexpr quint32 kVK_ANSI_Keypad6 = 0x58;
inline constexpr quint32 kVK_ANSI_Keypad7 = 0x59;
// 0x5A is skipped because it is kVK_F20, so the keypad digits run from 0x52 to 0x59 and go on at
// 0x5B.
inline constexpr quint32 kVK_ANSI_Keypad8 = 0x5B;
inline constexpr quint32 kVK_ANSI_Keypad9 = 0x5C;

// Editing and moving.
inline constexpr quint32 kVK_Return = 0x24;
inline constexpr quint32 kVK_Tab = 0x30;
inline constexpr quint32 kVK_Space = 0x31;
// This is the key that erases backwards, matched with Qt::Key_Backspace; the PC key labelled
// Delete is kVK_ForwardDelete.
inline constexpr quint32 kVK_Delete = 0x33; // Backspace
inline constexpr quint32 kVK_Escape = 0x35;
inline constexpr quint32 kVK_Help = 0x72; // Insert
inline constexpr quint32 kVK_Home = 0x73;
inline constexpr quint32 kVK_PageUp = 0x74;
inline constexpr quint32 kVK_ForwardDelete = 0x75;
inline constexpr quint32 kVK_End = 0x77;
inline constexpr quint32 kVK_PageDown = 0x79;
inline constexpr quint32 kVK_LeftArrow = 0x7B;
inline constexpr quint32 kVK_RightArrow = 0x7C;
inline constexpr quint32 kVK_DownArrow = 0x7D;
inline constexpr quint32 kVK_UpArrow = 0x7E;

// Function keys.
inline constexpr quint32 kVK_F1 = 0x7A;
inline constexpr quint32 kVK_F2 = 0x78;
inline constexpr quint32 kVK_F3 = 0x63;
inline constexpr quint32 kVK_F4 = 0x76;
inline constexpr quint32 kVK_F5 = 0x60;
inline constexpr quint32 kVK_F6 = 0x61;
inline constexpr quint32 kVK_F7 = 0x62;
inline constexpr quint32 kVK_F8 = 0x64;
inline constexpr quint32 kVK_F9 = 0x65;
inline constexpr quint32 kVK_F10 = 0x6D;
inline constexpr quint32 kVK_F11 = 0x67;
inline constexpr quint32 kVK_F12 = 0x6F;
inline constexpr quint32 kVK_F13 = 0x69;
inline constexpr quint32 kVK_F14 = 0x6B;
inline constexpr quint32 kVK_F15 = 0x71;
inline constexpr quint32 kVK_F16 = 0x6A;
inline constexpr quint32 kVK_F17 = 0x40;
inline constexpr quint32 kVK_F18 = 0x4F;
inline constexpr quint32 kVK_F19 = 0x50;
inline constexpr quint32 kVK_F20 = 0x5A;

// Modifiers, named by their Apple role (Command is Ctrl, Option is Alt,
// Control is Super).
inline constexpr quint32 kVK_Command = 0x37;
inline constexpr quint32 kVK_RightCommand = 0x36;
inline constexpr quint32 kVK_Shift = 0x38;
inline constexpr quint32 kVK_RightShift = 0x3C;
inline constexpr quint32 kVK_CapsLock = 0x39;
inline constexpr quint32 kVK_Option = 0x3A;
inline constexpr quint32 kVK_RightOption = 0x3D;
inline constexpr quint32 kVK_Control = 0x3B;
inline constexpr quint32 kVK_RightControl = 0x3E;
// The one code of this header without a row in kKeys, so looking it up by code gives nothing.
inline constexpr quint32 kVK_Function = 0x3F; // no PC key

// Volume.
inline constexpr quint32 kVK_VolumeUp = 0x48;
inline constexpr quint32 kVK_VolumeDown = 0x49;
inline constexpr quint32 kVK_Mute = 0x4A;

} // namespace KeyMapping
