/*
 * Passes the settings window's update calls on to the shared checker and the update presenter, and
 * keeps no copy of the state.
 */
#include "Settings/UpdateCheckerStatusSource.h"

#include "Update/UpdateChecker.h"
#include "Update/UpdatePresenter.h"
#include "Utilities/NotificationNames.h"

UpdateState UpdateCheckerStatusSource::state() const
{
    return UpdateChecker::shared().state();
}

std::optional<QUrl> UpdateCheckerStatusSource::latestPageURL() const
{
    return UpdateChecker::shared().latestPageURL();
}

void UpdateCheckerStatusSource::check(std::function<void(const UpdateState&)> done)
{
    UpdateChecker::shared().check(true, std::move(done));
}

void UpdateCheckerStatusSource::presentAvailableAfterRefresh(const QString& fallbackVersion)
{
    UpdatePresenter::presentUpdateAvailableAlertAfterRefresh(fallbackVersion);
}

void UpdateCheckerStatusSource::setObserver(std::function<void()> stateChanged)
{
    // The state-change notification calls `stateChanged` directly. A second call replaces the
    // token held from the first, so one token is kept at a time.
    observer_ = NotificationCenter::defaultCenter().addObserver(
        NotificationNames::updateStateDidChange, std::move(stateChanged));
}
