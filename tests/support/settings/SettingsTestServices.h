#pragma once

#include "Platform/Fakes/FakeAudioDevices.h"
#include "Platform/Fakes/FakeLoginItem.h"
#include "Settings/SettingsServices.h"
#include "support/settings/FakePermissionProbe.h"

#include <memory>

class PermissionsPane;
class QWidget;

namespace TestSupport {

// Probes anew and waits until the pane shows the answer; false after five seconds.
bool refreshPermissions(PermissionsPane& pane);
// Waits until the window is on screen: settings asked for before the
// permission check first answered come with the answer. False after the time.
bool waitUntilShown(const QWidget& window, int timeoutMs = 30000);

// Settings services over fakes: a permission probe the test flips, a login
// item, a device list, and counters of what the window asked for.
struct SettingsTestServices {
    // Panes read provider keys on creation: a keychain in memory, fresh for each test.
    SettingsTestServices();

    std::shared_ptr<FakePermissionProbe> permissions = std::make_shared<FakePermissionProbe>();
    FakeLoginItem loginItem;
    std::shared_ptr<FakeAudioDevices> audioDevices = std::make_shared<FakeAudioDevices>();
    int terminations = 0;
    int soundSettingsOpened = 0;
    int favoriteQueries = 0;
    bool hasFavorites = false;
    HistoryCounts historyCounts;
    std::vector<QUrl> openedUrls;

    SettingsServices services();
};

} // namespace TestSupport
