/*
 * Drives one fixed-size window through two roles, with isStartup_ deciding what a close means: in
 * the startup role it calls services_.terminate, otherwise the window just goes away. Leaving the
 * startup role clears isStartup_ first, then switches the view through leaveStartupMode and sets
 * the ordinary height. Steps that need the permission check go through whenPermissionsAnswered and
 * may run at once or much later, so they test isStartup_ or settingsPending_ again when they run.
 * The shared controller exists from makeShared until the application is about to quit.
 */
#include "Settings/SettingsWindowController.h"

#include "Settings/LocalizedTexts.h"
#include "Settings/PermissionsPane.h"
#include "Settings/SettingsStyle.h"
#include "Settings/SettingsView.h"
#include "Settings/SettingsWindow.h"
#include "Utilities/NotificationNames.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QVBoxLayout>

#include <utility>

namespace {

std::unique_ptr<SettingsWindowController>& sharedController()
{
    // Starts out null, which is what hasShared() tests, and is created on first use, so no static
    // initialisation order matters.
    static std::unique_ptr<SettingsWindowController> controller;
    return controller;
}

} // namespace

void SettingsWindowController::makeShared(const SettingsServices& services)
{
    sharedController() = std::make_unique<SettingsWindowController>(services);
    // Its widgets go before the application object does.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { sharedController().reset(); });
}

SettingsWindowController& SettingsWindowController::shared()
{
    // Needs hasShared() to be true: the pointer is dereferenced untested and is null before
    // makeShared and after the quit handler ran.
    return *sharedController();
}

bool SettingsWindowController::hasShared()
{
    return sharedController() != nullptr;
}

SettingsWindowController::SettingsWindowController(const SettingsServices& services)
    : services_(services)
    , window_(std::make_unique<SettingsWindow>())
{
    window_->setWindowTitle(localized("settingsTitle"));
    languageToken_ = NotificationCenter::defaultCenter().addObserver(
        NotificationNames::languageDidChange, [this] { window_->setWindowTitle(localized("settingsTitle")); });
    // The window is the Qt parent and deletes the view, so view_ is a plain pointer valid as long
    // as window_.
    view_ = new SettingsView(services_, true, window_.get());
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // Looks up the public callback at call time, so the owner may set it after construction.
    view_->onMenuBarToggle = [this](bool on) {
        if (onMenuBarToggle) {
            onMenuBarToggle(on);
        }
    };
    view_->onLaunch = [this] { launch(); };
    window_->onClose = [this] { windowWillClose(); };
    // A recording ends when the focus leaves the window, so that no key
    // typed elsewhere is taken as a shortcut.
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, window_.get(), [this](QWindow* focused) {
        // Null means no window of this application has the focus. It needs its own test because
        // windowHandle() is null too until the native window exists, and the two would compare
        // equal.
        if (!focused || focused != window_->windowHandle()) {
            view_->cancelShortcutRecordings();
        }
    });
    SettingsStyle::applyTo(window_.get());
    window_->setFixedSize(width, settingsHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        window_->move(screen->availableGeometry().center() - QPoint(width / 2, settingsHeight / 2));
    }
}

SettingsWindowController::~SettingsWindowController()
{
    // Detached first, so that a close reported during teardown cannot reach windowWillClose and
    // terminate the program.
    window_->onClose = nullptr;
}

// Changes only the view; callers set isStartup_ beforehand, because the deferred part below reads
// it.
void SettingsWindowController::leaveStartupMode(const std::function<void()>& then)
{
    const bool wasStartup = view_->isStartup();
    view_->setStartup(false);
    view_->refreshBottomAction();
    if (!wasStartup || view_->selectedTab() != SettingsTab::permissions) {
        if (then) {
            then();
        }
        return;
    }
    // The startup dialog polled while it was open: its last answer is
    // current. A dialog that never showed has none yet: the first decides.
    whenPermissionsAnswered([this, then] {
        // The answer may come late: the startup dialog may be back, or the user may have picked
        // another tab. With a permission still missing the view stays on Permissions, and `then`
        // runs either way.
        if (!isStartup_ && view_->selectedTab() == SettingsTab::permissions
            && view_->permissionsPane()->bothGranted()) {
            view_->selectTab(SettingsTab::general);
        }
        if (then) {
            then();
        }
    });
}

void SettingsWindowController::whenPermissionsAnswered(const std::function<void()>& then)
{
    PermissionsPane* permissions = view_->permissionsPane();
    if (permissions->hasAnswer()) {
        then();
        return;
    }
    // With the window as context the connection dies with it, so `then` cannot run on a destroyed
    // controller. Single shot keeps later refreshes from repeating it.
    QObject::connect(permissions, &PermissionsPane::statusRefreshed, window_.get(), then, Qt::SingleShotConnection);
}

void SettingsWindowController::resizeToHeight(int height)
{
    // Qt keeps the top-left corner: the top edge stays where it was.
    window_->setFixedSize(width, height);
}

void SettingsWindowController::showAsStartupDialog()
{
    isStartup_ = true;
    // Drops a showAsSettings call that still waits; its answer callback and its timer then find
    // nothing to present.
    settingsPending_ = false;
    view_->setStartup(true);
    view_->refreshBottomAction();
    view_->selectTab(SettingsTab::permissions);
    resizeToHeight(startupHeight);
    if (const QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen()) {
        window_->move(screen->availableGeometry().center() - QPoint(width / 2, startupHeight / 2));
    }
    present();
}

void SettingsWindowController::showAsSettings(std::optional<bool> focusingPermissions)
{
    isStartup_ = false;
    leaveStartupMode([this, focusingPermissions] {
        if (isStartup_) {
            return;
        }
        // An explicit false matches neither branch and so leaves the tab alone.
        if (focusingPermissions.value_or(false)) {
            view_->selectTab(SettingsTab::permissions);
        } else if (!focusingPermissions) {
            // Decided on a fresh answer, unless the window was hidden or the
            // user chose a tab before it came.
            const SettingsTab shownTab = view_->selectedTab();
            view_->permissionsPane()->refreshPermissionStatus([this, shownTab] {
                if (!isStartup_ && view_->selectedTab() == shownTab && !view_->permissionsPane()->bothGranted()) {
                    view_->selectTab(SettingsTab::permissions);
                }
            });
        }
    });
    resizeToHeight(settingsHeight);
    if (view_->permissionsPane()->hasAnswer()) {
        present();
        return;
    }
    // Not on a tab the answer may change at once; nor long behind a slow check.
    settingsPending_ = true;
    // Connected after the callback in leaveStartupMode. Qt calls slots in connection order, so a
    // switch to General happens before the window shows.
    whenPermissionsAnswered([this] { presentPendingSettings(); });
    QTimer::singleShot(services_.firstAnswerWait, window_.get(), [this] { presentPendingSettings(); });
}

void SettingsWindowController::present()
{
    window_->show();
    window_->raise();
    window_->activateWindow();
    view_->setFocus();
}

void SettingsWindowController::presentPendingSettings()
{
    // The first answer and the timer both end here. The exchange clears the flag, so whichever
    // comes second does nothing.
    if (std::exchange(settingsPending_, false) && !isStartup_) {
        present();
    }
}

void SettingsWindowController::dismissStartupDialogForExternalOpen()
{
    if (!isStartup_) {
        return;
    }
    // Must be false before close(), or windowWillClose would take this for the user quitting the
    // startup dialog.
    isStartup_ = false;
    settingsPending_ = false;
    leaveStartupMode();
    resizeToHeight(settingsHeight);
    window_->close();
}

void SettingsWindowController::launch()
{
    isStartup_ = false;
    leaveStartupMode();
    resizeToHeight(settingsHeight);
    window_->close();
    // Comes last, so the handler finds the window closed and already in its settings role.
    if (onLaunch) {
        onLaunch();
    }
}

void SettingsWindowController::windowWillClose()
{
    // The key filter covers the whole application and would go on taking keys after the window is
    // hidden.
    view_->cancelShortcutRecordings();
    view_->closePermissionGuide();
    if (isStartup_ && services_.terminate) {
        services_.terminate();
    }
}
