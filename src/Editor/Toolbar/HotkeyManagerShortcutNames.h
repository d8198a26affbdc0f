#pragma once

#include "Editor/Toolbar/EditorShortcutHotkeys.h"

// The editor's view of the global hot keys, answered by the hot-key manager's
// stored shortcuts, names and conflict check.
class HotkeyManagerShortcutNames final : public EditorShortcutHotkeys {
public:
    QString keyString(quint32 keyCode) const override;
    QString modifierString(quint32 carbonModifiers) const override;
    std::optional<QString> conflictMessage(
        quint32 keyCode, quint32 carbonModifiers, std::optional<Slot> assigningTo) const override;
};
