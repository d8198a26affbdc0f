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
    defaults.db().setInteger(QStringLiteral("screenshotHotkeyModifiers"), EditorShortcutBinding::shiftKey);
    const auto message
        = EditorShortcutRegistry::validationMessage({ 5, 0 }, EditorShortcutAction::toolbar(ToolbarItemID::pin), names);
    EXPECT_TRUE(message.has_value());
    EXPECT_EQ(EditorShortcutRegistry::displayString(EditorShortcutAction::toolbar(ToolbarItemID::undo), names),
        QStringLiteral("Ctrl+Z"));
}

} // namespace
