#pragma once

#include "UI/StatusMenuItem.h"
#include "Update/UpdateState.h"

#include <QString>

// What the user sees of the shared update checker: the tray menu's update
// item, the progress window that follows the state, and the alerts of a
// manual check, an available update and a failed installation. Main thread.
namespace UpdatePresenter {

// The tray menu's update item for the current state.
StatusMenuItem makeUpdateMenuItem();
// Shows the checking progress, checks, and presents the result.
void checkForUpdatesClicked();
void updateMenuItemClicked();
void presentManualCheckResult(const UpdateState& state);
// Checks again first, so that the alert offers the newest release; other
// results than available, up to date and failed offer the fallback version.
void presentUpdateAvailableAlertAfterRefresh(const QString& fallbackVersion);
void presentUpdateAvailableAlert(const QString& version);
void presentInstallFailedAlert();
// The progress window for downloading and installing; other states leave it.
void syncUpdateProgressHUD();

} // namespace UpdatePresenter
