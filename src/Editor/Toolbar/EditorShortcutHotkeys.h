#pragma once

#include <QString>

#include <optional>

// What the editor's shortcut registry needs of the global hot keys: display
// names of keys and modifier sets, and whether a combination is taken by a
// global or in-app shortcut.
class EditorShortcutHotkeys {
public:
    // The in-app shortcut being assigned, so that it does not conflict with itself.
    enum class Slot { clipboard, fileSave };

    virtual ~EditorShortcutHotkeys() = default;

    virtual QString keyString(quint32 keyCode) const = 0;
    // The modifier names in display order, each followed by "+".
    virtual QString modifierString(quint32 carbonModifiers) const = 0;
    // A message naming the shortcut that already uses the combination, ignoring
    // the slot being assigned; nothing when it is free.
    virtual std::optional<QString> conflictMessage(
        quint32 keyCode, quint32 carbonModifiers, std::optional<Slot> assigningTo) const = 0;
};
