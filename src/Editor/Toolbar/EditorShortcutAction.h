#pragma once

#include "Editor/Toolbar/ToolbarItemID.h"

#include <QString>

#include <vector>

// A command that can have an editor shortcut: a toolbar item, back to
// selection mode, or cycling the shape fill.
struct EditorShortcutAction {
    enum class Kind { toolbar, select, shapeFill };

    Kind kind = Kind::select;
    ToolbarItemID item = ToolbarItemID::rectangle; // meaningful for toolbar actions only

    static EditorShortcutAction toolbar(ToolbarItemID item) { return { Kind::toolbar, item }; }
    static EditorShortcutAction select() { return { Kind::select, ToolbarItemID::rectangle }; }
    static EditorShortcutAction shapeFill() { return { Kind::shapeFill, ToolbarItemID::rectangle }; }

    bool isToolbar(ToolbarItemID which) const { return kind == Kind::toolbar && item == which; }

    bool operator==(const EditorShortcutAction& other) const
    {
        return kind == other.kind && (kind != Kind::toolbar || item == other.item);
    }

    // The canonical toolbar order without moveSelection, then select and shapeFill.
    static const std::vector<EditorShortcutAction>& allCases();
    // "toolbar.<raw value>", "select" or "shapeFill".
    QString storageKey() const;
};
