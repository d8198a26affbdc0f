#include "support/settings/SettingsTestServices.h"

#include "Platform/Fakes/InMemoryKeychain.h"
#include "Platform/Keychain.h"

namespace TestSupport {

SettingsTestServices::SettingsTestServices()
{
    Keychain::setShared(std::make_unique<InMemoryKeychain>());
}

SettingsServices SettingsTestServices::services()
{
    SettingsServices s;
    s.probePermissions = [this] { return permissions; };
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
