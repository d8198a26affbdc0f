/*
 * Turns the checker's state into a menu item, a progress window and alerts, and turns clicks back
 * into calls on the checker. A check shows the progress window first, and its callback closes that
 * window before an alert opens. Choosing to install hands presentInstallFailedAlert to the checker
 * as the failure callback. syncUpdateProgressHUD redraws the window from the current state during
 * a download or install but does not close it, so the failure alert does that itself.
 */
#include "Update/UpdatePresenter.h"

#include "UI/AlertText.h"
#include "Update/UpdateChecker.h"
#include "Update/UpdateProgressWindow.h"
#include "Utilities/Localizer.h"

#include <QMessageBox>
#include <QPushButton>

namespace UpdatePresenter {

namespace {

QString text(const char* key)
{
    return Localizer::string(QLatin1String(key));
}

int wholePercent(double fraction)
{
    // Cuts off instead of rounding, so 0.999 shows as 99 and 100 appears only when the fraction
    // reaches 1.
    return int(fraction * 100);
}

// A modal alert brought to the front; the index of the button pressed.
// Return presses the default button.
int runAlert(const QString& title, const QString& body, const QStringList& buttons, int defaultButton = 0)
{
    QMessageBox alert;
    alert.setWindowTitle(QStringLiteral("vistel"));
    alert.setText(title);
    AlertText::setPlainInformativeText(alert, body);
    alert.setTextFormat(Qt::PlainText);
    QList<QAbstractButton*> added;
    for (const QString& button : buttons) {
        // The first button gets the accept role and the others the reject role. The list added
        // keeps the caller's order, whatever order the platform shows them in.
        added.append(alert.addButton(button, added.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    }
    if (!added.isEmpty()) {
        // An index outside the list falls back to the first button.
        alert.setDefaultButton(qobject_cast<QPushButton*>(added.value(defaultButton, added.first())));
        // Escape, or closing the window, counts as the last button, so callers must put the
        // harmless choice last.
        alert.setEscapeButton(added.last());
    }
    // Has to come before show(), because changing a window flag hides a widget that is already
    // visible.
    alert.setWindowFlag(Qt::WindowStaysOnTopHint);
    alert.show();
    alert.raise();
    alert.activateWindow();
    // Runs an event loop of its own, so posted work and state changes still arrive while the alert
    // is open. Code after runAlert must not count on an earlier copy of the state.
    alert.exec();
    // Gives -1 when the pressed button is not one of those added, so callers test for the exact
    // index they act on.
    return int(added.indexOf(alert.clickedButton()));
}

} // namespace

StatusMenuItem makeUpdateMenuItem()
{
    const UpdateState state = UpdateChecker::shared().state();
    const QString sync = QStringLiteral("view-refresh");
    switch (state.kind) {
    case UpdateState::Kind::available:
        return { text("updateAvailableMenu").arg(state.version), QStringLiteral("system-software-update"), true,
            updateMenuItemClicked };
    case UpdateState::Kind::downloading:
        // The item is disabled and has no action, as there is nothing to start during a download.
        // A fraction of 0.426 shows as 42.
        return { text("updateDownloadingMenu").arg(wholePercent(state.fraction)), QStringLiteral("go-down"), false,
            {} };
    case UpdateState::Kind::installing:
        return { text("updateInstallingMenu"), QStringLiteral("go-down"), false, {} };
    case UpdateState::Kind::installFailed:
        return { text("updateInstallFailedMenu"), QStringLiteral("dialog-warning"), true, updateMenuItemClicked };
    case UpdateState::Kind::checking:
        return { text("checkingForUpdatesMenu"), sync, false, {} };
    // These states share the plain check item below, so a failed check can be tried again from the
    // same place.
    case UpdateState::Kind::idle:
    case UpdateState::Kind::upToDate:
    case UpdateState::Kind::failed:
        break;
    }
    return { text("checkForUpdatesMenu"), sync, true, checkForUpdatesClicked };
}

void checkForUpdatesClicked()
{
    // Shown before check() is called, so the callback finds a window to dismiss even if it is
    // called at once.
    UpdateProgressWindow::show(text("updateCheckingHUD"), UpdateProgressWindow::Style::indeterminate());
    UpdateChecker::shared().check(true, [](const UpdateState& state) {
        // Must come before the alert, which blocks until it is answered and would leave the
        // progress window standing beside it.
        UpdateProgressWindow::dismiss();
        presentManualCheckResult(state);
    });
}

void updateMenuItemClicked()
{
    // Read at the moment of the click, since the state may have changed after the menu item was
    // made. In other states than these two the click does nothing.
    const UpdateState state = UpdateChecker::shared().state();
    if (state.kind == UpdateState::Kind::installFailed) {
        UpdateChecker::shared().openLatestPage();
    } else if (state.kind == UpdateState::Kind::available) {
        presentUpdateAvailableAlertAfterRefresh(state.version);
    }
}

void presentManualCheckResult(const UpdateState& state)
{
    switch (state.kind) {
    case UpdateState::Kind::available:
        presentUpdateAvailableAlert(state.version);
        break;
    case UpdateState::Kind::upToDate:
        runAlert(text("updateUpToDateTitle"), text("updateUpToDateBody").arg(UpdateChecker::shared().currentVersion()),
            { text("updateOKButton") });
        break;
    case UpdateState::Kind::failed:
        runAlert(text("updateFailedTitle"), text("updateFailedBody"), { text("updateOKButton") });
        break;
    // The remaining states are not results of a check and show no alert.
    default:
        break;
    }
}

void presentUpdateAvailableAlertAfterRefresh(const QString& fallbackVersion)
{
    UpdateProgressWindow::show(text("updateCheckingHUD"), UpdateProgressWindow::Style::indeterminate());
    // The version is captured by value, because the caller's reference may be gone by the time the
    // callback runs.
    UpdateChecker::shared().check(true, [fallbackVersion](const UpdateState& state) {
        UpdateProgressWindow::dismiss();
        switch (state.kind) {
        case UpdateState::Kind::available:
            presentUpdateAvailableAlert(state.version);
            break;
        case UpdateState::Kind::upToDate:
        case UpdateState::Kind::failed:
            presentManualCheckResult(state);
            break;
        default:
            // The user clicked an item that offered an update, so the alert still appears with the
            // version known then. Installing from it starts only if the checker's state is
            // available at that moment.
            presentUpdateAvailableAlert(fallbackVersion);
            break;
        }
    });
}

void presentUpdateAvailableAlert(const QString& version)
{
    const int choice = runAlert(text("updateAvailableTitle").arg(version), text("updateAvailableBody"),
        { text("updateInstallNowButton"), text("updateSkipButton"), text("updateLaterButton") });
    // 0 is install and 1 is skip. Later, Escape and closing the window give 2 and change nothing,
    // so the update stays on offer.
    if (choice == 0) {
        // The failure alert is called by failInstall, after the state has become installFailed. It
        // is not called when the checker opens the release page instead of installing.
        UpdateChecker::shared().downloadAndInstall(presentInstallFailedAlert);
    } else if (choice == 1) {
        UpdateChecker::shared().skipLatestVersion();
    }
}

void presentInstallFailedAlert()
{
    // The window still shows the last download or install step, since syncUpdateProgressHUD leaves
    // it alone in the installFailed state.
    UpdateProgressWindow::dismiss();
    // It comes up on its own when an install fails, likely while the user
    // types elsewhere: a stray Return must not open the browser.
    const int choice = runAlert(text("updateInstallFailedTitle"), text("updateInstallFailedBody"),
        { text("updateOpenPageButton"), text("updateOKButton") }, 1);
    // The default index of 1 above makes Return choose OK, which is also the Escape button; the
    // page opens only on a deliberate press of the first button.
    if (choice == 0) {
        UpdateChecker::shared().openLatestPage();
    }
}

void syncUpdateProgressHUD()
{
    const UpdateState state = UpdateChecker::shared().state();
    if (state.kind == UpdateState::Kind::downloading) {
        // Text and bar come from the same fraction: 0.5 gives 50 in the message and a half-filled
        // bar.
        UpdateProgressWindow::show(text("updateDownloadingHUD").arg(wholePercent(state.fraction)),
            UpdateProgressWindow::Style::determinate(state.fraction));
    } else if (state.kind == UpdateState::Kind::installing) {
        // Any phase other than verifying and unzipping takes the installing text. No fraction
        // exists for these steps, hence the spinner.
        const char* key = state.phase == UpdateState::InstallPhase::verifying ? "updateVerifyingHUD"
            : state.phase == UpdateState::InstallPhase::unzipping             ? "updateUnzippingHUD"
                                                                              : "updateInstallingHUD";
        UpdateProgressWindow::show(text(key), UpdateProgressWindow::Style::indeterminate());
    }
}

} // namespace UpdatePresenter
