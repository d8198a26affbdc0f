/*
 * Maps the numeric key codes of hotkeys to short labels for display, through one constant table
 * and a linear search. The codes follow no alphabetical or numerical order, so a label can't be
 * computed from its code and each key needs a row.
 */
#include "Trigger/HotkeyKeyNames.h"

#include <utility>

namespace {

// Names as UTF-8.
constexpr std::pair<quint32, const char*> kNames[] = {
    { 0x00, "A" },
    { 0x0B, "B" },
    { 0x08, "C" },
    { 0x02, "D" },
    { 0x0E, "E" },
    { 0x03, "F" },
    { 0x05, "G" },
    { 0x04, "H" },
    { 0x22, "I" },
    { 0x26, "J" },
    { 0x28, "K" },
    { 0x25, "L" },
    { 0x2E, "M" },
    { 0x2D, "N" },
    { 0x1F, "O" },
    { 0x23, "P" },
    { 0x0C, "Q" },
    { 0x0F, "R" },
    { 0x01, "S" },
    { 0x11, "T" },
    { 0x20, "U" },
    { 0x09, "V" },
    { 0x0D, "W" },
    { 0x07, "X" },
    { 0x10, "Y" },
    { 0x06, "Z" },
    { 0x1D, "0" },
    { 0x12, "1" },
    { 0x13, "2" },
    { 0x14, "3" },
    { 0x15, "4" },
    { 0x17, "5" },
    { 0x16, "6" },
    { 0x1A, "7" },
    { 0x1C, "8" },
    { 0x19, "9" },
    { 27, "-" },
    { 24, "=" },
    { 33, "[" },
    { 30, "]" },
    { 42, "\\" },
    { 41, ";" },
    { 39, "'" },
    { 43, "," },
    { 47, "." },
    { 44, "/" },
    { 50, "`" },
    { 122, "F1" },
    { 120, "F2" },
    { 99, "F3" },
    { 118, "F4" },
    { 96, "F5" },
    { 97, "F6" },
    { 98, "F7" },
    { 100, "F8" },
    { 101, "F9" },
    { 109, "F10" },
    { 103, "F11" },
    { 111, "F12" },
    { 105, "F13" },
    { 107, "F14" },
    { 113, "F15" },
    { 106, "F16" },
    { 64, "F17" },
    { 79, "F18" },
    { 80, "F19" },
    { 90, "F20" },
    { 49, "Space" },
    { 36, "Return" },
    { 48, "Tab" },
    { 51, "Delete" },
    { 117, "Fwd Del" },
    { 53, "Esc" },
    { 123, "\u2190" },
    { 124, "\u2192" },
    { 126, "\u2191" },
    { 125, "\u2193" },
    { 115, "Home" },
    { 119, "End" },
    { 116, "PgUp" },
    { 121, "PgDn" },
};

} // namespace

namespace HotkeyKeyNames {

// Code 0 is a real key, "A", so it can't serve as a mark for "no key"; an unlisted code gives an
// empty optional instead, and the caller decides what to show. Code 49, for example, gives
// "Space".
std::optional<QString> name(quint32 keyCode)
{
    // The first matching row wins. Each code occurs once, so rows can be reordered freely, but a
    // second row for the same code would never be reached.
    for (const auto& [code, text] : kNames) {
        if (code == keyCode) {
            return QString::fromUtf8(text);
        }
    }
    return std::nullopt;
}

} // namespace HotkeyKeyNames
