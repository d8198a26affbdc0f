/*
 * Checks the KeyMapping functions that translate between key codes, X11 keycodes, Qt keys,
 * modifier masks and shortcut names. Some tests compare hand-picked rows against the functions in
 * both directions, while others sweep a whole range of codes, so that an entry nobody listed also
 * shows up. The lookups return optionals, and the tests rely on this because key code 0 is a real
 * key, A. The tests share no mutable state and can run in any order.
 */
#include "Platform/KeyMapping.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// One physical key in the three numbering schemes. The keypad flag is part of the Qt lookup,
// because Qt gives keypad and main-row digits the same key value: Qt::Key_5 is expected as 0x57
// with the flag and as 0x17 without it.
struct Position {
    const char* key;
    quint32 keyCode;
    quint32 x11Keycode;
    int qtKey;
    bool keypad;
};

// Spot checks across every row of the keyboard; X11 keycodes of the evdev
// keymap (Linux input code + 8).
constexpr Position kPositions[] = {
    { "A", 0x00, 38, Qt::Key_A, false },
    { "S", 0x01, 39, Qt::Key_S, false },
    { "C", 0x08, 54, Qt::Key_C, false },
    { "Q", 0x0C, 24, Qt::Key_Q, false },
    { "Z", 0x06, 52, Qt::Key_Z, false },
    { "M", 0x2E, 58, Qt::Key_M, false },
    { "1", 0x12, 10, Qt::Key_1, false },
    { "0", 0x1D, 19, Qt::Key_0, false },
    { "minus", 0x1B, 20, Qt::Key_Minus, false },
    { "comma", 0x2B, 59, Qt::Key_Comma, false },
    { "period", 0x2F, 60, Qt::Key_Period, false },
    { "grave", 0x32, 49, Qt::Key_QuoteLeft, false },
    { "Return", 0x24, 36, Qt::Key_Return, false },
    { "Space", 0x31, 65, Qt::Key_Space, false },
    { "Escape", 0x35, 9, Qt::Key_Escape, false },
    { "Backspace", 0x33, 22, Qt::Key_Backspace, false },
    { "Delete", 0x75, 119, Qt::Key_Delete, false },
    { "Left", 0x7B, 113, Qt::Key_Left, false },
    { "Down", 0x7D, 116, Qt::Key_Down, false },
    { "Page Down", 0x79, 117, Qt::Key_PageDown, false },
    { "F1", 0x7A, 67, Qt::Key_F1, false },
    { "F12", 0x6F, 96, Qt::Key_F12, false },
    { "F13", 0x69, 191, Qt::Key_F13, false },
    { "F20", 0x5A, 198, Qt::Key_F20, false },
    { "keypad 5", 0x57, 84, Qt::Key_5, true },
    { "keypad enter", 0x4C, 104, Qt::Key_Enter, true },
};

} // namespace

TEST(KeyMapping, KeysMapByPositionBothWaysAndFromQtKeys)
{
    for (const Position& p : kPositions) {
        // The EXPECT macros carry on after a failure, so the trace is what tells which row went
        // wrong.
        SCOPED_TRACE(p.key);
        EXPECT_EQ(KeyMapping::keyCodeFromX11Keycode(p.x11Keycode), p.keyCode);
        EXPECT_EQ(KeyMapping::x11KeycodeFromKeyCode(p.keyCode), p.x11Keycode);
        EXPECT_EQ(KeyMapping::keyCodeFromQtKey(p.qtKey, p.keypad), p.keyCode);
    }
}

TEST(KeyMapping, TheTableIsOneToOneAndLeavesUnknownKeysOut)
{
    std::set<quint32> seen;
    // Covers the whole range of X11 keycodes, 8 to 255.
    for (quint32 x11 = 8; x11 < 256; ++x11) {
        // Tests whether a mapping is present, not its value: X11 keycode 38 yields key code 0,
        // which must still enter the branch.
        if (const auto code = KeyMapping::keyCodeFromX11Keycode(x11)) {
            // The insert is also what fills the set. It reports false when two X11 keycodes lead
            // to the same key code.
            EXPECT_TRUE(seen.insert(*code).second) << "key code " << *code << " twice";
            EXPECT_EQ(KeyMapping::x11KeycodeFromKeyCode(*code), x11);
        }
    }
    // Without a minimum size, an empty table would pass the loop above, since its checks run only
    // for mapped keys.
    EXPECT_GT(seen.size(), 100U);
    EXPECT_FALSE(KeyMapping::keyCodeFromX11Keycode(0));
    EXPECT_FALSE(KeyMapping::keyCodeFromX11Keycode(255));
    EXPECT_FALSE(KeyMapping::x11KeycodeFromKeyCode(0x3F)); // Fn has no PC key
    EXPECT_FALSE(KeyMapping::keyCodeFromQtKey(Qt::Key_unknown, false));
}

TEST(KeyMapping, ShiftedSymbolsKeepTheirKey)
{
    // A shifted symbol resolves to the key that carries it on a US layout: "!" gives 0x12, the key
    // of "1", and "<" gives 0x2B, the comma key.
    EXPECT_EQ(KeyMapping::keyCodeFromQtKey(Qt::Key_Exclam, false), 0x12U);
    EXPECT_EQ(KeyMapping::keyCodeFromQtKey(Qt::Key_Less, false), 0x2BU);
    EXPECT_EQ(KeyMapping::keyCodeFromQtKey(Qt::Key_Question, false), 0x2CU);
    // Without the keypad flag a digit is the main row's.
    EXPECT_EQ(KeyMapping::keyCodeFromQtKey(Qt::Key_5, false), 0x17U);
}

TEST(KeyMapping, KeyEventsUseTheirKeycodeBeforeTheirQtKey)
{
    // A French layout types "q" on the key where US has A: the position wins.
    const QKeyEvent azerty(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, 38, 0x71, 0, QStringLiteral("q"));
    // The event carries native scan code 38, which maps to 0x00. Going by Qt::Key_Q would have
    // given 0x0C.
    EXPECT_EQ(KeyMapping::keyCode(azerty), 0x00U);
    // This constructor sets no native scan code, so it stays 0. That keycode has no mapping, and
    // the lookup falls back to the Qt key.
    const QKeyEvent offscreen(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, QStringLiteral("q"));
    EXPECT_EQ(KeyMapping::keyCode(offscreen), 0x0CU);
    const QKeyEvent keypad(QEvent::KeyPress, Qt::Key_7, Qt::KeypadModifier, QStringLiteral("7"));
    // The keypad modifier of the event has to reach the Qt key lookup; otherwise 7 would resolve
    // to the main row's 0x1A.
    EXPECT_EQ(KeyMapping::keyCode(keypad), 0x59U);
}

TEST(KeyMapping, ModifiersMapByRole)
{
    struct Case {
        Qt::KeyboardModifiers qt;
        quint32 carbon;
        quint16 x11;
    };
    // The combined rows are the bitwise OR of the single ones: 0x100, 0x200, 0x800 and 0x1000 make
    // 0x1B00, and 0x04, 0x01, 0x08 and 0x40 make 0x4D.
    const Case cases[] = {
        { Qt::NoModifier, 0, 0 },
        { Qt::ControlModifier, 0x100, 0x04 },
        { Qt::ShiftModifier, 0x200, 0x01 },
        { Qt::AltModifier, 0x800, 0x08 },
        { Qt::MetaModifier, 0x1000, 0x40 },
        { Qt::ControlModifier | Qt::ShiftModifier, 0x300, 0x05 },
        { Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier, 0x1B00, 0x4D },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.carbon);
        EXPECT_EQ(KeyMapping::carbonModifiers(c.qt), c.carbon);
        EXPECT_EQ(KeyMapping::qtModifiers(c.carbon), c.qt);
        // The X11 mask is derived from the Carbon value, not from the Qt flags.
        EXPECT_EQ(KeyMapping::x11ModifierMask(c.carbon), c.x11);
    }
    // The keypad flag and unknown Carbon bits are not modifiers of a shortcut.
    EXPECT_EQ(KeyMapping::carbonModifiers(Qt::KeypadModifier | Qt::ControlModifier), 0x100U);
    // The 0x0400 bit is dropped and only 0x100 contributes, giving 0x04.
    EXPECT_EQ(KeyMapping::x11ModifierMask(0x0400 | 0x100), 0x04);
}

TEST(KeyMapping, ShortcutsNameLettersDigitsPunctuationFunctionAndSpecialKeysOnly)
{
    // Key code and name of every key a shortcut shows by name.
    const std::map<quint32, QString> names { { 0x00, "A" }, { 0x0B, "B" }, { 0x08, "C" }, { 0x02, "D" }, { 0x0E, "E" },
        { 0x03, "F" }, { 0x05, "G" }, { 0x04, "H" }, { 0x22, "I" }, { 0x26, "J" }, { 0x28, "K" }, { 0x25, "L" },
        { 0x2E, "M" }, { 0x2D, "N" }, { 0x1F, "O" }, { 0x23, "P" }, { 0x0C, "Q" }, { 0x0F, "R" }, { 0x01, "S" },
        { 0x11, "T" }, { 0x20, "U" }, { 0x09, "V" }, { 0x0D, "W" }, { 0x07, "X" }, { 0x10, "Y" }, { 0x06, "Z" },
        { 0x1D, "0" }, { 0x12, "1" }, { 0x13, "2" }, { 0x14, "3" }, { 0x15, "4" }, { 0x17, "5" }, { 0x16, "6" },
        { 0x1A, "7" }, { 0x1C, "8" }, { 0x19, "9" }, { 27, "-" }, { 24, "=" }, { 33, "[" }, { 30, "]" }, { 42, "\\" },
        { 41, ";" }, { 39, "'" }, { 43, "," }, { 47, "." }, { 44, "/" }, { 50, "`" }, { 122, "F1" }, { 120, "F2" },
        { 99, "F3" }, { 118, "F4" }, { 96, "F5" }, { 97, "F6" }, { 98, "F7" }, { 100, "F8" }, { 101, "F9" },
        { 109, "F10" }, { 103, "F11" }, { 111, "F12" }, { 105, "F13" }, { 107, "F14" }, { 113, "F15" }, { 106, "F16" },
        { 64, "F17" }, { 79, "F18" }, { 80, "F19" }, { 90, "F20" }, { 49, "Space" }, { 36, "Return" }, { 48, "Tab" },
        { 51, "Delete" }, { 117, "Fwd Del" }, { 53, "Esc" }, { 123, "\u2190" }, { 124, "\u2192" }, { 126, "\u2191" },
        { 125, "\u2193" }, { 115, "Home" }, { 119, "End" }, { 116, "PgUp" }, { 121, "PgDn" } };
    // Going through all 256 codes also catches a name given to a key that is not in the map.
    for (quint32 code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const auto found = names.find(code);
        // The placeholder turns a missing name into a comparable string, so named and unnamed
        // codes share one check.
        const QString name = KeyMapping::keyName(code).value_or(QStringLiteral("(none)"));
        EXPECT_EQ(name, found != names.end() ? found->second : QStringLiteral("(none)"));
        // F1 to F20 are the keys a global shortcut may use alone.
        const bool functionKey
            = found != names.end() && found->second.size() > 1 && found->second[0] == 'F' && found->second[1].isDigit();
        // The length test keeps out the letter "F", and the digit test keeps out "Fwd Del".
        EXPECT_EQ(KeyMapping::isFunctionKey(code), functionKey);
    }
}
