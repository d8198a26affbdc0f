/*
 * Wires the settings' service callbacks to fakes and counters the test can read, and adds waits
 * for results that arrive through the event loop.
 */
#include "support/settings/SettingsTestServices.h"

#include "Platform/Fakes/InMemoryKeychain.h"
#include "Platform/Keychain.h"
#include "Settings/PermissionsPane.h"
#include "support/TestSupport.h"

#include <QWidget>
#include <QWindow>

namespace TestSupport {

bool refreshPermissions(PermissionsPane& pane)
{
    // Shared with the callback, so an answer that comes after the wait has given up still writes
    // to a living flag.
    const auto answered = std::make_shared<bool>(false);
    pane.refreshPermissionStatus([answered] { *answered = true; });
    return waitUntil([answered] { return *answered; });
}

bool waitUntilShown(const QWidget& window, int timeoutMs)
{
    // The native window handle may not exist yet, so it is checked before it is used.
    return waitUntil(
        [&] { return window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed(); }, timeoutMs);
}

SettingsTestServices::SettingsTestServices()
{
    Keychain::setShared(std::make_unique<InMemoryKeychain>());
}

SettingsServices SettingsTestServices::services()
{
    SettingsServices s;
    // Holds its own reference to the probe, so a late call finds it alive. The callbacks below and
    // the login item point into this object, which must outlive the services.
    s.probePermissions = [probe = permissions] { return probe->probe(); };
    s.loginItem = &loginItem;
    s.audioDevices = audioDevices;
    s.hasFavoriteHistoryEntries = [this] {
        ++favoriteQueries;
        return hasFavorites;
    };
    s.historyCounts = [this] { return historyCounts; };
    s.openUrl = [this](const QUrl& url) { openedUrls.push_back(url); };
    s.openSoundSettings = [this] {
        ++soundSettingsOpened;
        return true;
    };
    s.terminate = [this] { ++terminations; };
    return s;
}

} // namespace TestSupport
