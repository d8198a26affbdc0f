/*
 * Runs the application's life cycle: start, the startup dialog, reopening, display changes and the
 * capture session. The outside world is reached through services_, whose optional callbacks are
 * tested before they are called. Launching either goes straight to initializeApp or waits for the
 * startup dialog to lead there, and initializeApp wires the menu, the key monitor and the hotkey
 * observer exactly once. overlayController_ holds the running session; setSession and clearSession
 * change it and pair hiding the history with bringing it back.
 */
#include "App/AppDelegate.h"

#include "App/StatusBarController.h"
#include "Clipboard/ClipboardTextHistoryMonitor.h"
#include "Platform/ActiveWindowChanges.h"
#include "Platform/SerialQueue.h"
#include "Trigger/HotkeyManager.h"
#include "Trigger/KeyMonitor.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"
#include "Utilities/NotificationNames.h"

#include <QGuiApplication>
#include <QTimer>

#include <utility>

namespace {

// Wait between a reopen request and opening the settings, during which cancelPendingReopen can
// still call it off.
constexpr int kReopenSettingsDelayMs = 600;

} // namespace

// The timer has this object as its parent and is deleted with it, whereas openQueue_ is owned
// through a unique_ptr.
AppDelegate::AppDelegate(AppDelegateServices services)
    : services_(std::move(services))
    , pendingReopenSettings_(new QTimer(this))
    , openQueue_(std::make_unique<SerialQueue>(QStringLiteral("vistel.open-image")))
{
    pendingReopenSettings_->setSingleShot(true);
    pendingReopenSettings_->setInterval(kReopenSettingsDelayMs);
    connect(pendingReopenSettings_, &QTimer::timeout, this, [this] {
        // Tested when the timer fires, not when it is started, because a capture may begin during
        // the wait. In that case the request is dropped and not tried again.
        if (!overlayController_ && services_.showSettings) {
            services_.showSettings();
        }
    });
}

// Destroying the unique_ptr members needs the complete SerialQueue and KeyMonitor types, which are
// included here.
AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    // Before the gate: copies are recorded even while the startup dialog shows.
    if (services_.clipboardTextHistoryMonitor) {
        services_.clipboardTextHistoryMonitor->start();
    }
    // A repeated call reaches the clipboard monitor again but does not show the dialog or
    // initialize twice.
    if (appInitialized_) {
        return;
    }
    // A missing gate counts as passed. When the gate refuses, initialization waits for
    // launchFromStartupDialog.
    if (!services_.launchGatePasses || services_.launchGatePasses()) {
        initializeApp();
        return;
    }
    showStartupDialog();
}

void AppDelegate::applicationWillTerminate()
{
    if (services_.clipboardTextHistoryMonitor) {
        services_.clipboardTextHistoryMonitor->stop();
    }
}

// The flag is set even if no dialog callback is supplied, so it records the state and not that a
// window is really visible.
void AppDelegate::showStartupDialog()
{
    startupDialogShown_ = true;
    if (services_.showStartupDialog) {
        services_.showStartupDialog();
    }
}

// Does not ask the gate again; reaching this point is enough to initialize.
void AppDelegate::launchFromStartupDialog()
{
    startupDialogShown_ = false;
    initializeApp();
}

// What a reopen does depends on the state: the settings once the app is initialized, the startup
// dialog before that.
void AppDelegate::applicationShouldHandleReopen()
{
    if (appInitialized_) {
        scheduleSettingsOpenFromReopen();
        return;
    }
    showStartupDialog();
}

// Starting a running QTimer restarts it. With reopens at 0 ms and 400 ms, the settings open once
// at about 1000 ms, not at 600.
void AppDelegate::scheduleSettingsOpenFromReopen()
{
    // Two reopens within the delay open the settings once.
    pendingReopenSettings_->start();
}

void AppDelegate::cancelPendingReopen()
{
    pendingReopenSettings_->stop();
}

void AppDelegate::initializeApp()
{
    // The flag is raised before any of the work below, so a nested or later call returns at once
    // and nothing is wired twice.
    if (std::exchange(appInitialized_, true)) {
        return;
    }
    if (services_.clearEditTempFolder) {
        services_.clearEditTempFolder();
    }
    if (services_.prewarmCapture) {
        services_.prewarmCapture();
    }
    // The callbacks below can outlive this object. QPointer becomes null when the delegate is
    // destroyed, so each of them tests it before use.
    QPointer<AppDelegate> self(this);
    if (services_.statusItem) {
        StatusBarController::Callbacks callbacks;
        callbacks.onTakeScreenshot = [self] {
            if (self) {
                // The context is created when the menu entry is chosen, not when the menu is
                // built, so makeNow refers to the actual trigger.
                self->handleTrigger(false, CaptureTriggerContext::makeNow(CaptureTriggerContext::Source::statusMenu));
            }
        };
        callbacks.onTakeFullScreenScreenshot = [self] {
            if (self) {
                self->handleFullScreenScreenshotTrigger(false);
            }
        };
        callbacks.onRecord = [self] {
            if (self) {
                self->handleActionTrigger(CaptureSession::PostCaptureAction::record);
            }
        };
        callbacks.onMergeImages = [self] {
            if (self) {
                self->handleImageMergeMenuTrigger();
            }
        };
        callbacks.onUploadFiles = [self] {
            if (self) {
                self->handleFileUploadTrigger();
            }
        };
        callbacks.onColorPicker = [self] {
            if (self) {
                self->handleColorPickerTrigger();
            }
        };
        callbacks.onOpenHistoryPanel = [self] {
            if (self) {
                self->toggleHistoryPanel();
            }
        };
        callbacks.onOpenSettings = [self] {
            if (self && self->services_.showSettings) {
                self->services_.showSettings();
            }
        };
        callbacks.hasFavoriteHistoryEntries = services_.hasFavoriteHistoryEntries;
        callbacks.updateItem = services_.updateMenuItem;
        statusBarController_ = new StatusBarController(std::move(callbacks), this);
        statusBarController_->setMenuBarVisible(Defaults::showMenuBar());
    }
    // Without an input monitor there is no key monitor, and the active-window handler is not
    // installed either, since it only feeds the key monitor.
    if (services_.inputMonitor) {
        keyMonitor_ = std::make_unique<KeyMonitor>(
            *services_.inputMonitor,
            [self](const CaptureTriggerContext& context) {
                if (self) {
                    self->handleDoubleTap(context);
                }
            },
            [self] {
                if (self) {
                    self->handleCountdownTrigger();
                }
            });
        if (services_.activeWindowChanges) {
            services_.activeWindowChanges->setHandler([self](quint32 serverTimeMs) {
                // The key monitor is tested as well as the delegate because the handler is held by
                // a separate service and may run when the monitor no longer exists.
                if (self && self->keyMonitor_) {
                    self->keyMonitor_->activeWindowChanged(serverTimeMs);
                }
            });
        }
    }
    observers_.push_back(NotificationCenter::defaultCenter().addObserver(NotificationNames::hotkeyDidChange, [self] {
        // Posted from the settings window on the main thread; applied on a later pass.
        if (self) {
            // The delegate is the timer's context object, so the queued call is discarded if the
            // delegate is destroyed before it runs.
            QTimer::singleShot(0, self, [self] { self->applyHotkeyState(); });
        }
    }));
    // The observer reacts only to later changes, so the current hotkey settings have to be applied
    // once here.
    applyHotkeyState();
}

void AppDelegate::applicationDidChangeScreenParameters()
{
    // Before initialization there is nothing to adjust, so display changes are ignored while the
    // startup dialog is up.
    if (!appInitialized_) {
        return;
    }
    if (overlayController_) {
        overlayController_->screenParametersDidChange();
    }
    if (services_.renewCaptureForDisplays) {
        services_.renewCaptureForDisplays();
    }
    if (services_.keepPinsOnDisplays) {
        services_.keepPinsOnDisplays();
    }
}

bool AppDelegate::isRecording() const
{
    return services_.isRecording && services_.isRecording();
}

// Any one of the three is enough: an open session, a running recording or a countdown that has not
// ended yet.
bool AppDelegate::isBusy() const
{
    return overlayController_ || isRecording() || countdownActive_;
}

// Takes a localization key, not finished text; the lookup happens here.
void AppDelegate::showToast(const QString& key, QScreen* screen, double durationS)
{
    if (services_.showToast) {
        services_.showToast(Localizer::string(key), screen, durationS);
    }
}

// Builds the callbacks for one session. The session reports back through them: onComplete leads to
// handleEditCompletion and onSuspend to handleEditSuspension. Focus is given back only if
// focusReturn asks for it.
CaptureSession::Callbacks AppDelegate::sessionCallbacks(
    bool withSuspend, FocusReturn focusReturn, std::function<void()> restoreFocus)
{
    QPointer<AppDelegate> self(this);
    CaptureSession::Callbacks callbacks;
    if (focusReturn == FocusReturn::toFrontmostApplication) {
        // A restore function from the caller wins. Otherwise the frontmost application is captured
        // now, while the callbacks are being built, and the returned function is kept for later.
        if (restoreFocus) {
            callbacks.onRequestFocusReturn = std::move(restoreFocus);
        } else if (services_.captureFrontmostApplication) {
            callbacks.onRequestFocusReturn = services_.captureFrontmostApplication();
        }
    }
    callbacks.onComplete = [self](std::optional<PointImage> image) {
        if (self) {
            self->handleEditCompletion(std::move(image));
        }
    };
    // A copy of the service function, so this one does not pass through the delegate and stays
    // empty if the service is not supplied.
    callbacks.onRecordingSelection = services_.beginRecording;
    // Without suspend support onSuspend stays unset.
    if (withSuspend) {
        callbacks.onSuspend = [self](CaptureSession::SuspendedEditDraft draft) {
            if (self) {
                self->handleEditSuspension(std::move(draft));
            }
        };
    }
    return callbacks;
}

// Takes ownership of the session; a session still held is destroyed by the assignment. Passing
// null hides nothing.
void AppDelegate::setSession(std::unique_ptr<CaptureSession> session)
{
    overlayController_ = std::move(session);
    // The history is hidden only if no restore function is waiting. If one session replaces
    // another, the function from the first is kept, as hiding again would overwrite it.
    if (overlayController_ && services_.hideHistoryForCapture && !restoreAfterSession_) {
        restoreAfterSession_ = services_.hideHistoryForCapture();
    }
}

// Hands the session to endingSessions_ for later deletion, since destroying it here would pull the
// object away from under its own running call.
void AppDelegate::clearSession()
{
    // The session is usually calling us from inside itself.
    endingSessions_.deleteLater(std::move(overlayController_));
    // Nothing comes back over a recording that starts now.
    if (const auto restore = std::exchange(restoreAfterSession_, nullptr); restore && !isRecording()) {
        // The function has already been taken out of the member, so it runs at most once, and a
        // session started from inside it can store its own. During a recording it is discarded,
        // not postponed.
        restore();
    }
}
