/*
 * Checks EditorShortcutRegistry with the production HotkeyManagerShortcutNames instead of a fake.
 * Each test opens its own ScopedDefaults before building the names object, then reads shortcuts
 * back through the registry as refusal messages or display strings.
 */
#include "Editor/Toolbar/EditorShortcutRegistry.h"
#include "Editor/Toolbar/HotkeyManagerShortcutNames.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(HotkeyManagerShortcutNamesTest, AStoredGlobalShortcutRefusesThePlainKey)
{
    TestSupport::ScopedDefaults defaults;
    const HotkeyManagerShortcutNames names;
    // Shift+G as the screenshot shortcut.
    defaults.db().setInteger(QStringLiteral("screenshotHotkeyKeyCode"), 5);
    // Key code 5 with Shift is stored, while the binding proposed below is { 5, 0 }, the same key
    // without modifiers. A message is still expected, so a stored global shortcut blocks its key
    // even when the modifiers differ.
    defaults.db().setInteger(QStringLiteral("screenshotHotkeyModifiers"), EditorShortcutBinding::shiftKey);
    const auto message
        = EditorShortcutRegistry::validationMessage({ 5, 0 }, EditorShortcutAction::toolbar(ToolbarItemID::pin), names);
    EXPECT_TRUE(message.has_value());
    EXPECT_EQ(EditorShortcutRegistry::displayString(EditorShortcutAction::toolbar(ToolbarItemID::undo), names),
        QStringLiteral("Ctrl+Z"));
}

TEST(HotkeyManagerShortcutNamesTest, DefaultEditorShortcutsShowTheirKeys)
{
    TestSupport::ScopedDefaults defaults;
    const HotkeyManagerShortcutNames names;
    using Item = ToolbarItemID;
    // Undo shows as Ctrl+Z in the test above and redo as plain Z here, so the two share a key and
    // differ only by modifier.
    const std::pair<EditorShortcutAction, const char*> shown[] = {
        { EditorShortcutAction::select(), "V" },
        { EditorShortcutAction::shapeFill(), "F" },
        { EditorShortcutAction::toolbar(Item::rectangle), "R" },
        { EditorShortcutAction::toolbar(Item::ellipse), "O" },
        { EditorShortcutAction::toolbar(Item::arrow), "A" },
        { EditorShortcutAction::toolbar(Item::line), "L" },
        { EditorShortcutAction::toolbar(Item::pen), "D" },
        { EditorShortcutAction::toolbar(Item::marker), "H" },
        { EditorShortcutAction::toolbar(Item::mosaic), "M" },
        { EditorShortcutAction::toolbar(Item::eraser), "E" },
        { EditorShortcutAction::toolbar(Item::numbered), "N" },
        { EditorShortcutAction::toolbar(Item::text), "T" },
        { EditorShortcutAction::toolbar(Item::redo), "Z" },
        { EditorShortcutAction::toolbar(Item::pin), "P" },
        { EditorShortcutAction::toolbar(Item::close), "X" },
        { EditorShortcutAction::toolbar(Item::save), "Ctrl+S" },
    };
    for (const auto& [action, text] : shown) {
        // The expected text is streamed on failure because all rows share this one line.
        EXPECT_EQ(EditorShortcutRegistry::displayString(action, names), QString::fromLatin1(text)) << text;
    }
}

} // namespace
