#pragma once

#include "Editor/Toolbar/EditorShortcutAction.h"
#include "Editor/Toolbar/EditorShortcutBinding.h"

#include <QString>

#include <optional>

class EditorShortcutHotkeys;

// The editor's keyboard shortcuts: defaults, the user's overrides, matching a
// key press to a command, and the rules that refuse a new binding. Save and
// confirm are the in-app file-save and clipboard shortcuts of the hot-key
// settings. Every call reads the settings afresh. Main thread only.
namespace EditorShortcutRegistry {

std::optional<EditorShortcutBinding> defaultBinding(const EditorShortcutAction& action);
std::optional<EditorShortcutBinding> binding(const EditorShortcutAction& action);
// The binding as text; for confirm without a binding the default clipboard
// shortcut's description; nothing when the action has no shortcut.
std::optional<QString> displayString(const EditorShortcutAction& action, const EditorShortcutHotkeys& hotkeys);
// The first action whose binding the press matches; never undo, redo, save or
// confirm, which have entry points of their own.
std::optional<EditorShortcutAction> action(const EditorKeyPress& press);

// Stores the binding without validating it; posts hotKeyDidChange first for
// save and confirm, then editorShortcutsDidChange.
void setBinding(const EditorShortcutBinding& binding, const EditorShortcutAction& action);
void restoreDefault(const EditorShortcutAction& action);
void restoreAllDefaults();

// Why the binding may not be given to the action: a reserved key, another
// editor shortcut, or a global hot key. Nothing when it may.
std::optional<QString> validationMessage(const EditorShortcutBinding& binding, const EditorShortcutAction& assigningTo,
    const EditorShortcutHotkeys& hotkeys);

bool isReserved(const EditorShortcutBinding& binding);

} // namespace EditorShortcutRegistry
