/*
 * Forwards the panel's preview key to the shared hot-key manager and keeps no state of its own, so
 * the manager must outlive this object and answers for whether the key is held.
 */
#include "History/Panel/HotkeyManagerHistoryPreviewKey.h"

#include "Trigger/HotkeyManager.h"

HotkeyManagerHistoryPreviewKey::HotkeyManagerHistoryPreviewKey(HotkeyManager& manager)
    : manager_(manager)
{
}

bool HotkeyManagerHistoryPreviewKey::registerHistoryPreview(std::function<void()> callback)
{
    return manager_.registerHistoryPreview(std::move(callback));
}

void HotkeyManagerHistoryPreviewKey::unregisterHistoryPreview()
{
    manager_.unregisterHistoryPreview();
}

bool HotkeyManagerHistoryPreviewKey::isRegistered() const
{
    return manager_.isRegistered(HotkeyManager::Action::historyPreview);
}
