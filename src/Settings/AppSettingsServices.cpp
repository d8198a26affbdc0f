/*
 * Fills one SettingsServices bundle with the running program's implementations. Some members are
 * objects set once in make(), while others are lambdas that ask the desktop or the history again
 * at each call, so their answers follow later changes.
 */
#include "Settings/AppSettingsServices.h"

#include "History/Store/HistoryManager.h"
#include "Settings/CrashLogReaderSource.h"
#include "Settings/UpdateCheckerStatusSource.h"
#include "Update/UpdateChecker.h"
#include "Platform/AudioDevices.h"
#include "Platform/Permissions.h"
#include "Platform/Workspace.h"
#include "Trigger/HotkeyManager.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

namespace AppSettingsServices {

SettingsServices make(LoginItem* loginItem)
{
    SettingsServices services;
    // Each call makes a probe of its own, reads the three values and drops it on return.
    services.probePermissions = [] {
        const std::unique_ptr<Permissions> probe = PermissionsFactory::make();
        return PermissionState { probe->accessibilityGranted(), probe->screenCaptureGranted(),
            probe->explanationKeys() };
    };
    services.loginItem = loginItem;
    services.audioDevices = AudioDevicesFactory::make();
    services.workspace = WorkspaceFactory::make();
    services.hotkeys = &HotkeyManager::shared();
    services.hasFavoriteHistoryEntries = [] { return HistoryManager::shared().hasFavoriteEntries(); };
    services.historyCounts = [] {
        HistoryCounts counts;
        for (const HistoryEntry& entry : HistoryManager::shared().entries()) {
            const auto type = entry.kind.type;
            // Text and file entries share one count and the remaining types go to the other: two
            // texts, one files entry and three others give 3 and 3.
            if (type == HistoryEntryKind::Type::text || type == HistoryEntryKind::Type::files) {
                ++counts.clipboardTexts;
            } else {
                ++counts.captures;
            }
        }
        return counts;
    };
    services.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    services.openSoundSettings = [] {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pavucontrol"));
        // False when pavucontrol is not found or fails to start; started detached, it outlives
        // this program.
        return !program.isEmpty() && QProcess::startDetached(program, {});
    };
    services.crashLogs = std::make_shared<CrashLogReaderSource>();
    // Without a shared checker, updates keeps the value SettingsServices gave it.
    if (UpdateChecker::hasShared()) {
        services.updates = std::make_shared<UpdateCheckerStatusSource>();
    }
    services.version = QCoreApplication::applicationVersion();
    services.terminate = [] { QCoreApplication::quit(); };
    return services;
}

} // namespace AppSettingsServices
