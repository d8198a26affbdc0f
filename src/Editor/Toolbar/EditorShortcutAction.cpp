/*
 * Lists the commands that can have a shortcut and gives each the key under which its override is
 * stored.
 */
#include "Editor/Toolbar/EditorShortcutAction.h"

#include "Editor/Toolbar/ToolbarLayout.h"

const std::vector<EditorShortcutAction>& EditorShortcutAction::allCases()
{
    static const std::vector<EditorShortcutAction> cases = [] {
        std::vector<EditorShortcutAction> list;
        for (const ToolbarItemID item : ToolbarLayout::canonicalOrder()) {
            if (item != ToolbarItemID::moveSelection) {
                list.push_back(toolbar(item));
            }
        }
        list.push_back(select());
        list.push_back(shapeFill());
        return list;
    }();
    return cases;
}

QString EditorShortcutAction::storageKey() const
{
    switch (kind) {
    case Kind::toolbar:
        // The prefix keeps item keys apart from the two plain ones. These strings index saved
        // overrides, so changing one orphans what users have stored.
        return QStringLiteral("toolbar.") + rawValue(item);
    case Kind::select:
        return QStringLiteral("select");
    case Kind::shapeFill:
        return QStringLiteral("shapeFill");
    }
    return {};
}
