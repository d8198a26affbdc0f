/*
 * Adapts the editor's hot-key interface to HotkeyManager by forwarding each call to a static
 * function, so that users of the interface need not depend on the manager.
 */
#include "Editor/Toolbar/HotkeyManagerShortcutNames.h"

#include "Trigger/HotkeyManager.h"

QString HotkeyManagerShortcutNames::keyString(quint32 keyCode) const
{
    return HotkeyManager::keyString(keyCode);
}

QString HotkeyManagerShortcutNames::modifierString(quint32 carbonModifiers) const
{
    return HotkeyManager::modifierString(carbonModifiers);
}

std::optional<QString> HotkeyManagerShortcutNames::conflictMessage(
    quint32 keyCode, quint32 carbonModifiers, std::optional<Slot> assigningTo) const
{
    // An empty assigningTo equals neither value, so the slot stays empty and nothing is exempted.
    std::optional<HotkeyManager::HotkeySlot> slot;
    if (assigningTo == Slot::clipboard) {
        slot = HotkeyManager::HotkeySlot::clipboard;
    } else if (assigningTo == Slot::fileSave) {
        slot = HotkeyManager::HotkeySlot::fileSave;
    }
    return HotkeyManager::hotkeyConflictMessage(keyCode, carbonModifiers, slot);
}
