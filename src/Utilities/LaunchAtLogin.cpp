/*
 * Enabling an item whose status is already enabled succeeds without registering it again;
 * disabling goes straight to unregisterItem, whatever the status.
 */
#include "Utilities/LaunchAtLogin.h"

#include "Platform/LoginItem.h"

namespace LaunchAtLogin {

bool setEnabled(bool enabled)
{
    const auto item = LoginItem::mainApplication();
    return setEnabled(enabled, *item);
}

bool setEnabled(bool enabled, LoginItem& item)
{
    if (enabled) {
        if (item.status() == LoginItem::Status::enabled) {
            return true;
        }
        return item.registerItem();
    }
    return item.unregisterItem();
}

} // namespace LaunchAtLogin
