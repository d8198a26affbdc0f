/*
 * Runs one screen recording at a time, from putting up the border and the control bar to handing
 * the file to the saver. beginRecording() makes the windows and the engine, connects them and
 * starts the engine, either at once or, when the bar has no room, after a notice. The controls and
 * Escape then act on the engine, and its completion arrives in finishRecording(). A set engine_
 * marks a session as live, even during the delayed start, and stopRecordingUI() clears the state
 * for the next one. The recorded rectangle is kept twice, y-up in recordingScreenRect_ and in Qt's
 * global coordinates in recordingArea_.
 */
#include "Recording/Session/RecordingSession.h"

#include "Recording/Engine/RecordingEngine.h"
#include "Recording/Session/AudioDeviceMenuButton.h"
#include "Recording/Session/MicrophonePermission.h"
#include "Recording/Session/RecordingBorderPanel.h"
#include "Recording/Session/RecordingDisplayWatch.h"
#include "Recording/Session/RecordingHUDPanel.h"
#include "Recording/Session/RecordingSaver.h"
#include "UI/FloatingControlChrome.h"
#include "UI/FloatingWindowStack.h"
#include "UI/OutsideAreaPlacement.h"
#include "UI/SessionEscapeMonitors.h"
#include "UI/ToastWindow.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"

#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

constexpr double kConfirmationToastS = 1.5;
constexpr double kFailureToastS = 3.5;
// The notice before a delayed start disappears this much earlier than the start itself. If
// controlsNoticeMs were 3000, the notice would show for 2.5 s and the desktop would have 0.5 s to
// redraw.
constexpr int kNoticeClearanceMs = 500;
const QSizeF kHUDSize(RecordingHUDPanel::panelWidth, RecordingHUDPanel::panelHeight);
// Room for the window manager's frame around a window it manages.
const QSizeF kWindowFrameRoom(16, 40);

QString failureText(const QString& description)
{
    return Localizer::string(QStringLiteral("recordingFailed")).arg(description);
}

} // namespace

RecordingSession::RecordingSession(RecordingSessionServices services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , saver_(std::make_unique<RecordingSaver>(services_.saving))
    , recordingCancelMonitors_(new SessionEscapeMonitors(
          { services_.inputMonitor, services_.ownPresses, SessionEscapeMonitors::ModifiedEscape::ignored },
          [this] {
              // Built at each call, because the panels change from one recording to the next;
              // either entry may be null.
              return std::vector<const QWidget*> { hudPanel_.data(), borderPanel_.data() };
          },
          [this] { handleEscape(); }, this))
{
}

RecordingSession::~RecordingSession()
{
    // Unlike stopRecordingUI(), this path does not call onRecordingStateChanged. The panels are
    // deleted outright and not on a later pass of the event loop; after a finished recording their
    // pointers are null and the deletes do nothing.
    removeRecordingCancelMonitors();
    releaseArea();
    delete hudPanel_;
    delete borderPanel_;
}

void RecordingSession::beginRecording(const QRectF& rect, QScreen* screen)
{
    // engine_ stays set until stopRecordingUI(), so a second call during a recording or its
    // delayed start changes nothing.
    if (engine_ || !screen || !services_.makeEngine) {
        return;
    }
    const QRectF screenFrame = YUpGeometry::screenFrame(screen);
    // A window clicked in the overlay may reach past its display: the
    // recording keeps to the part on it, as the grab does.
    const QRectF area = rect.intersected(screenFrame);
    // A window from x 1800 to 2100 on a display that ends at 1920 is recorded from 1800 to 1920.
    recordingScreenRect_ = area;
    recordingScreen_ = screen;
    recordingCancelRequested_ = false;

    borderPanel_ = new RecordingBorderPanel(screen);
    // The panel takes the rectangle relative to its own display: on a display that starts at
    // (1920, 0), an area at (2000, 100) becomes (80, 100).
    borderPanel_->setSelectionRect(area.translated(-screenFrame.topLeft()));
    FloatingWindowStack::shared().orderFront(borderPanel_);

    const bool systemAudio = Defaults::recordingSystemAudioEnabled();
    // A microphone setting without the permission records without it and
    // stays as it is.
    const bool microphone = Defaults::recordingMicrophoneEnabled() && microphonePermissionGranted();

    // With no place outside the area, hudPanel_ stays null, which further down selects the delayed
    // start with tray controls.
    if (const std::optional<QRectF> barFrame = hudFrame()) {
        hudPanel_ = new RecordingHUDPanel(services_.availableDevices);
        hudPanel_->updateElapsedSeconds(0);
        hudPanel_->placeAt(barFrame->topLeft());
        hudPanel_->configureAudioButtons(systemAudio, microphone);
        hudPanel_->keptClearArea = area;
        hudPanel_->microphoneButton()->keptClearArea = area;
        installBarCallbacks();
        FloatingWindowStack::shared().orderFront(hudPanel_);
    }

    // The callbacks, the Escape monitors and the display watch are all in place before the engine
    // starts, so that a failure or completion reported right away is not lost.
    engine_ = services_.makeEngine();
    installEngineCallbacks();
    installRecordingCancelMonitors();
    watchDisplays();
    if (onRecordingStateChanged) {
        onRecordingStateChanged();
    }

    // The X server cannot leave a window out of the grab: the border and the
    // bar stand outside the rectangle, and our other floating windows are
    // kept out of it from the first frame on.
    std::vector<quint32> excluded { quint32(borderPanel_->winId()) };
    if (hudPanel_) {
        excluded.push_back(quint32(hudPanel_->winId()));
    }
    RecordingAudioOptions audio;
    audio.systemAudio = systemAudio;
    audio.microphone = microphone;
    audio.microphoneDeviceUID = Defaults::recordingMicrophoneDeviceUID();
    RecordingScreen recordingScreen;
    recordingScreen.displayID = services_.displayID ? services_.displayID(screen) : std::nullopt;
    recordingScreen.frame = screenFrame;
    recordingScreen.backingScaleFactor = screen->devicePixelRatio();
    // May run later from the timer, so the toast windows are looked up inside it: those open at
    // the start count, not those open when the recording was asked for.
    const auto start = [this, area, excluded, recordingScreen, audio] {
        std::vector<quint32> numbers = excluded;
        for (const quint32 toast : ToastWindow::captureExcludedWindowNumbers()) {
            numbers.push_back(toast);
        }
        // Has to come before startRecording(), or the first frames could still hold one of our
        // windows.
        keepOwnWindowsOutOfArea();
        engine_->startRecording(area, recordingScreen, numbers, audio);
    };
    if (hudPanel_) {
        start();
        return;
    }
    // No room for the bar anywhere: its controls go to the tray, and the
    // notice saying so is gone before the first frame.
    startTimer_ = new QTimer(this);
    startTimer_->setSingleShot(true);
    connect(startTimer_, &QTimer::timeout, this, [this, start] {
        // Cleared before start(), because a set startTimer_ means that nothing is being recorded
        // yet: stopRecording(), handleEscape() and recordedDisplayWentAway() would otherwise drop
        // the session instead of going through the engine.
        startTimer_->deleteLater();
        startTimer_ = nullptr;
        if (engine_) {
            start();
        }
    });
    startTimer_->start(controlsNoticeMs);
    showControlsInTray();
}

std::optional<QRectF> RecordingSession::hudFrame() const
{
    // FloatingControlChrome proposes a place near the area, and frameOutside() turns it into one
    // that keeps clear of the area on one of the visible frames. No result means that the bar fits
    // nowhere, and callers then fall back to the tray or leave the bar as it is.
    const QPointF origin = FloatingControlChrome::origin(
        kHUDSize, recordingScreenRect_, YUpGeometry::visibleFrame(recordingScreen_.data()));
    return OutsideAreaPlacement::frameOutside(kHUDSize, recordingScreenRect_, QRectF(origin, kHUDSize),
        OutsideAreaPlacement::visibleFrames(recordingScreen_.data()));
}

void RecordingSession::showControlsInTray()
{
    trayMenu_ = new RecordingTrayMenu();
    const ControlActions actions = controlActions();
    trayMenu_->onStopRecording = actions.stop;
    trayMenu_->onPauseRecording = actions.pause;
    trayMenu_->onResumeRecording = actions.resume;
    // When there is no tray service or it declines, the menu is still kept and updated, but the
    // notice speaks only of the shortcut.
    const bool inTray = services_.showControlsInTray && services_.showControlsInTray(trayMenu_);
    const QString shortcut = services_.stopShortcutText ? services_.stopShortcutText() : QString();
    const QString notice = Localizer::string(
        inTray ? QStringLiteral("recordingControlsInTray") : QStringLiteral("recordingControlsShortcutOnly"));
    // Shown before the recording starts, so it may stand over the area; it
    // is gone, and the desktop beneath redrawn, before the first frame.
    showToast(notice.arg(shortcut), (controlsNoticeMs - kNoticeClearanceMs) / 1000.0);
}

void RecordingSession::watchDisplays()
{
    // Kept in Qt's coordinates because the y-up ones shift when another display becomes the
    // primary one; displaysChanged() works recordingScreenRect_ out again from this value.
    recordingArea_ = YUpGeometry::screenToGlobal(recordingScreenRect_);
    displayWatch_ = new RecordingDisplayWatch(recordingScreen_, recordingArea_, this);
    displayWatch_->onDisplayGone = [this] { recordedDisplayWentAway(); };
    displayWatch_->onDisplaysChanged = [this] { displaysChanged(); };
}

void RecordingSession::recordedDisplayWentAway()
{
    // Still waiting to start, so there is no recording to keep.
    if (startTimer_) {
        cancelBeforeStart();
    } else if (engine_) {
        // Nothing shows the area any more: what was recorded is kept, and
        // the completion's notice says why it ended.
        engine_->stopEarly(RecordingError(RecordingError::Kind::displayDisconnected));
    }
}

void RecordingSession::displaysChanged()
{
    if (!engine_ || !recordingScreen_) {
        return;
    }
    // Global screen coordinates count from the primary display, which may
    // be another one now.
    recordingScreenRect_ = YUpGeometry::globalToScreen(recordingArea_);
    // The border covers its whole display, so it is touched only when the geometry of that display
    // differs. The selection is relative to the corner of the display and has to be set again with
    // it.
    if (borderPanel_ && borderPanel_->geometry() != recordingScreen_->geometry()) {
        borderPanel_->setGeometry(recordingScreen_->geometry());
        borderPanel_->setSelectionRect(
            recordingScreenRect_.translated(-YUpGeometry::screenFrame(recordingScreen_.data()).topLeft()));
    }
    if (hudPanel_) {
        hudPanel_->keptClearArea = recordingScreenRect_;
        hudPanel_->microphoneButton()->keptClearArea = recordingScreenRect_;
        keepBarOnADisplay();
    }
}

void RecordingSession::keepBarOnADisplay()
{
    // Needs hudPanel_ to be set. In this order, a dragged bar that is still shown stays, otherwise
    // the bar is placed afresh, a bar that finds no new place stays if it is shown, and only then
    // do tray controls replace it.
    const QRectF bar = YUpGeometry::globalToScreen(QRectF(hudPanel_->geometry()));
    const std::vector<QRectF> displays = OutsideAreaPlacement::visibleFrames(recordingScreen_.data());
    // The whole bar has to lie on one display: a bar that reaches past an edge or across two
    // displays counts as not shown.
    const bool shown
        = std::any_of(displays.begin(), displays.end(), [&](const QRectF& display) { return display.contains(bar); });
    // Where the user put it, it stays while a display shows it.
    if (shown && hudPanel_->userHasDragged()) {
        return;
    }
    if (const std::optional<QRectF> frame = hudFrame()) {
        hudPanel_->placeAt(frame->topLeft());
        return;
    }
    if (shown) {
        return;
    }
    // No display has room for it any more: its controls go to the tray.
    const bool paused = hudPanel_->isPaused();
    hudPanel_->close();
    hudPanel_->deleteLater();
    hudPanel_ = nullptr;
    showControlsInTray();
    // The new menu knows nothing of a pause that began before it existed, so the state read from
    // the bar is carried over.
    trayMenu_->setPaused(paused);
}

void RecordingSession::stopRecording()
{
    if (startTimer_) {
        cancelBeforeStart();
    } else if (engine_) {
        engine_->stopRecording();
    }
}

void RecordingSession::cancelBeforeStart()
{
    // The engine exists but was never started, so it is not asked to cancel; taking the UI down
    // drops it together with the timer.
    stopRecordingUI();
    showToast(Localizer::string(QStringLiteral("recordingCancelled")), kConfirmationToastS);
}

RecordingSession::ControlActions RecordingSession::controlActions()
{
    // The actions are handed to the bar and the tray menu and may be called after the session is
    // gone; the guarded pointer then makes them do nothing.
    QPointer<RecordingSession> self(this);
    ControlActions actions;
    actions.stop = [self] {
        if (self) {
            self->stopRecording();
        }
    };
    // Pause and resume go to the engine alone. The bar and the tray menu change when it answers
    // through onPauseChanged, so they show its real state.
    actions.pause = [self] {
        if (self && self->engine_) {
            self->engine_->pauseRecording();
        }
    };
    actions.resume = [self] {
        if (self && self->engine_) {
            self->engine_->resumeRecording();
        }
    };
    return actions;
}

void RecordingSession::installBarCallbacks()
{
    const ControlActions actions = controlActions();
    hudPanel_->onStopRecording = actions.stop;
    hudPanel_->onPauseRecording = actions.pause;
    hudPanel_->onResumeRecording = actions.resume;
    QPointer<RecordingSession> self(this);
    hudPanel_->onToggleSystemAudio = [self](bool enabled) {
        if (!self) {
            return;
        }
        // The switch is also the setting for later recordings, so it is stored whether or not an
        // engine is there to take it.
        Defaults::setRecordingSystemAudioEnabled(enabled);
        if (self->engine_) {
            self->engine_->setSystemAudioEnabled(enabled);
        }
    };
    hudPanel_->onToggleMicrophone = [self](bool enabled) {
        if (self) {
            self->handleMicrophoneToggle(enabled);
        }
    };
    hudPanel_->onSelectMicrophoneDevice = [self](const std::optional<QString>& uid) {
        // Stored ahead of the check, so the choice holds for later recordings even when the
        // session is gone.
        Defaults::setRecordingMicrophoneDeviceUID(uid);
        if (self && self->engine_) {
            self->engine_->setMicrophoneDeviceUID(uid);
        }
    };
}

void RecordingSession::installEngineCallbacks()
{
    QPointer<RecordingSession> self(this);
    engine_->onProgress = [self](int seconds) {
        if (self) {
            self->updateRecordingHUD(seconds);
        }
    };
    engine_->onPauseChanged = [self](bool paused) {
        if (self && self->hudPanel_) {
            self->hudPanel_->setPaused(paused);
        }
        if (self && self->trayMenu_) {
            self->trayMenu_->setPaused(paused);
        }
    };
    engine_->onCompletion = [self](const std::optional<QString>& path, const std::optional<RecordingError>& error) {
        if (self) {
            self->finishRecording(path, error);
        }
    };
    engine_->onSystemAudioConfigurationFailed = [self](bool enabled) {
        if (!self) {
            return;
        }
        // The state handed in is taken as the one in force and written to both the setting and the
        // bar, so that neither keeps the switch that failed.
        Defaults::setRecordingSystemAudioEnabled(enabled);
        if (self->hudPanel_) {
            // The call sets both buttons, so the state of the microphone is worked out again by
            // the same rule as in beginRecording().
            self->hudPanel_->configureAudioButtons(
                enabled, Defaults::recordingMicrophoneEnabled() && self->microphonePermissionGranted());
        }
        self->showToast(Localizer::string(QStringLiteral("recordingSystemAudioChangeFailed")), kConfirmationToastS);
    };
    engine_->onMicrophoneCaptureFailed = [self] {
        if (!self) {
            return;
        }
        // A failed capture turns the setting off, unlike a missing permission at the start, which
        // leaves it alone. Later recordings run without the microphone until the user turns it on
        // again.
        Defaults::setRecordingMicrophoneEnabled(false);
        if (self->hudPanel_) {
            self->hudPanel_->configureAudioButtons(Defaults::recordingSystemAudioEnabled(), false);
        }
        self->showToast(Localizer::string(QStringLiteral("recordingMicrophoneStartFailed")), kConfirmationToastS);
    };
}

bool RecordingSession::microphonePermissionGranted() const
{
    return services_.microphonePermission
        && services_.microphonePermission->status() == MicrophonePermission::Status::granted;
}

void RecordingSession::handleMicrophoneToggle(bool enabled)
{
    if (!enabled) {
        Defaults::setRecordingMicrophoneEnabled(false);
        if (engine_) {
            engine_->setMicrophoneEnabled(false);
        }
        return;
    }
    // Without a permission service the microphone counts as denied.
    const MicrophonePermission::Status status = services_.microphonePermission
        ? services_.microphonePermission->status()
        : MicrophonePermission::Status::denied;
    switch (status) {
    case MicrophonePermission::Status::granted:
        Defaults::setRecordingMicrophoneEnabled(true);
        if (engine_) {
            engine_->setMicrophoneEnabled(true);
        }
        return;
    case MicrophonePermission::Status::denied:
        Defaults::setRecordingMicrophoneEnabled(false);
        presentMicrophoneDeniedAlert();
        // The click has already switched the button on, so it has to be set back.
        if (hudPanel_) {
            hudPanel_->configureAudioButtons(Defaults::recordingSystemAudioEnabled(), false);
        }
        return;
    case MicrophonePermission::Status::undetermined: {
        // Until the answer comes the bar shows the microphone on and the
        // engine hears nothing.
        QPointer<RecordingSession> self(this);
        // The answer may come after the recording has ended: the setting is still stored, while
        // the engine and the bar are touched only if they exist.
        services_.microphonePermission->request(this, [self](bool granted) {
            if (!self) {
                return;
            }
            Defaults::setRecordingMicrophoneEnabled(granted);
            if (granted) {
                if (self->engine_) {
                    self->engine_->setMicrophoneEnabled(true);
                }
            } else if (self->hudPanel_) {
                self->hudPanel_->configureAudioButtons(Defaults::recordingSystemAudioEnabled(), false);
            }
        });
        return;
    }
    }
}

void RecordingSession::presentMicrophoneDeniedAlert()
{
    if (services_.presentMicrophoneDeniedAlert) {
        services_.presentMicrophoneDeniedAlert();
        return;
    }
    auto* alert
        = new QMessageBox(QMessageBox::Warning, Localizer::string(QStringLiteral("recordingMicrophoneDeniedTitle")),
            Localizer::string(QStringLiteral("recordingMicrophoneDeniedTitle")));
    alert->setInformativeText(Localizer::string(QStringLiteral("recordingMicrophoneDeniedMessage")));
    QPushButton* openSettings = alert->addButton(
        Localizer::string(QStringLiteral("recordingMicrophoneOpenSettings")), QMessageBox::AcceptRole);
    alert->addButton(Localizer::string(QStringLiteral("shortcutCancel")), QMessageBox::RejectRole);
    alert->setDefaultButton(openSettings);
    // open() returns at once and no member keeps the alert, so it has to delete itself when it
    // closes.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // It stands outside the recorded area; where it fits nowhere, the
    // recording pauses while it is up.
    const bool pausedForAlert
        = !placeOutsideRecording(alert) && engine_ && engine_->state() == RecordingEngine::State::recording;
    // Only a pause made for the alert is undone when it closes; a recording the user had already
    // paused stays paused.
    if (pausedForAlert) {
        engine_->pauseRecording();
    }
    QPointer<RecordingSession> self(this);
    connect(alert, &QMessageBox::finished, this, [self, alert, openSettings, pausedForAlert] {
        if (self && pausedForAlert && self->engine_) {
            self->engine_->resumeRecording();
        }
        if (self && alert->clickedButton() == openSettings) {
            self->openMicrophoneSystemSettings();
        }
    });
    // Not blocking: the recording goes on while the alert is up.
    alert->open();
    alert->raise();
    alert->activateWindow();
}

bool RecordingSession::placeOutsideRecording(QWidget* window) const
{
    // Without a recorded display there is nothing to keep clear of, so the window counts as well
    // placed where it is.
    if (!recordingScreen_) {
        return true;
    }
    // Gives the window its laid-out size before it is shown. The window manager has not framed it
    // yet, so room for the frame is added: an alert of 400 by 150 looks for a place of 416 by 190.
    window->adjustSize();
    const QSizeF size = QSizeF(window->size()) + kWindowFrameRoom;
    const std::optional<QRectF> frame = OutsideAreaPlacement::centredOutside(
        size, recordingScreenRect_, OutsideAreaPlacement::visibleFrames(recordingScreen_.data()));
    if (!frame) {
        return false;
    }
    window->move(YUpGeometry::screenToGlobal(*frame).topLeft().toPoint());
    return true;
}

bool RecordingSession::keepOutOfRecording(QWidget* window) const
{
    // True means that the window is no obstacle, which also holds when nothing is being recorded.
    // False means that no display has room beside the area, and the window is then left unmoved.
    if (!engine_ || !recordingScreen_) {
        return true;
    }
    // Its frame once the window manager has framed it, room for one before.
    const QRect shown = window->frameGeometry();
    // Equal sizes mean that there is no frame to measure, so a window of 300 by 200 is treated as
    // 316 by 240. Once frameGeometry() is larger than the window, the real frame is used and
    // nothing is added.
    const QSizeF size = QSizeF(shown.size()) + (shown.size() == window->size() ? kWindowFrameRoom : QSizeF());
    const QRectF where = YUpGeometry::globalToScreen(QRectF(shown.topLeft(), size));
    const std::optional<QRectF> frame = OutsideAreaPlacement::frameOutside(
        size, recordingScreenRect_, where, OutsideAreaPlacement::visibleFrames(recordingScreen_.data()));
    if (!frame) {
        return false;
    }
    // A window that is already clear gets its own place back and is not moved.
    if (*frame != where) {
        window->move(YUpGeometry::screenToGlobal(*frame).topLeft().toPoint());
    }
    return true;
}

void RecordingSession::openMicrophoneSystemSettings()
{
    if (services_.openMicrophoneSettings) {
        services_.openMicrophoneSettings();
        return;
    }
    // Where the program is not installed, nothing opens.
    const QString mixer = QStandardPaths::findExecutable(QStringLiteral("pavucontrol"));
    if (!mixer.isEmpty()) {
        QProcess::startDetached(mixer, { QStringLiteral("--tab=4") });
    }
}

void RecordingSession::updateRecordingHUD(int seconds)
{
    if (trayMenu_) {
        trayMenu_->updateElapsedSeconds(seconds);
    }
    if (!hudPanel_) {
        return;
    }
    hudPanel_->updateElapsedSeconds(seconds);
    // Once the user has moved the bar it stays where it was put; where the
    // displays changed and it has no room left, it stays too.
    if (recordingScreen_ && !hudPanel_->userHasDragged()) {
        // The place is worked out again at each progress report, so a bar that was never dragged
        // follows changes in the free part of its display.
        if (const std::optional<QRectF> frame = hudFrame()) {
            hudPanel_->placeAt(frame->topLeft());
        }
    }
}

// Apart from a cancel, the two values give four cases: a path alone is a normal end, a path with
// an error an early end worth saving, an error alone a failure, and neither means that no frame
// was recorded.
void RecordingSession::finishRecording(const std::optional<QString>& path, const std::optional<RecordingError>& error)
{
    // Read and cleared in one step, so that an Escape meant for this recording cannot carry over
    // to another.
    const bool cancelled = std::exchange(recordingCancelRequested_, false);
    // The UI goes before any prompt or toast, so that the border, the bar and the hold on our
    // other windows are gone when the user is asked for a format.
    stopRecordingUI();
    if (cancelled) {
        // A cancel outweighs whatever else the engine reports: its file is deleted even when an
        // error came with it.
        if (path) {
            QFile::remove(*path);
        }
        showToast(Localizer::string(QStringLiteral("recordingCancelled")), kConfirmationToastS);
        return;
    }
    if (error && path) {
        // Ended early (the disk full, a file-size limit): what reached the
        // file is saved like any recording, and the toast says why it ended.
        saver_->saveFinishedRecording(*path);
        // Comes after the save, which may put up a toast of its own, so that the reason for the
        // early end is shown last.
        showToast(Localizer::string(QStringLiteral("recordingEndedEarly")).arg(error->message()), kFailureToastS);
        return;
    }
    if (error) {
        showToast(failureText(error->message()), kFailureToastS);
        return;
    }
    if (!path) {
        showToast(failureText(RecordingError(RecordingError::Kind::noFrames).message()), kFailureToastS);
        return;
    }
    saver_->saveFinishedRecording(*path);
}

void RecordingSession::recoverInterruptedRecordings()
{
    // Goes ahead of the recoveries, whose own moves into the same folder must not be taken for
    // leftovers.
    saver_->removeAbandonedExports();
    if (!services_.interruptedRecordings) {
        return;
    }
    // Each call only starts a check in the background, so several recoveries can be under way when
    // this loop ends.
    for (const QString& path : services_.interruptedRecordings()) {
        saver_->recoverInterruptedRecording(path);
    }
}

void RecordingSession::keepOwnWindowsOutOfArea()
{
    // An earlier hold is let go first, because assigning over releaseArea_ would lose the function
    // that ends it.
    releaseArea();
    releaseArea_ = services_.keepOwnWindowsOutOf ? services_.keepOwnWindowsOutOf(recordingArea_)
                                                 : FloatingWindowStack::shared().keepOutOf(recordingArea_);
}

void RecordingSession::releaseArea()
{
    // The member is emptied before the call, so a hold is released once even though both
    // stopRecordingUI() and the destructor come through here. An empty function counts as false
    // and is not called.
    if (const std::function<void()> release = std::exchange(releaseArea_, nullptr)) {
        release();
    }
}

void RecordingSession::stopRecordingUI()
{
    // Serves a delayed start as well as a running recording: each part is checked before it is
    // taken down, and the members are cleared so that beginRecording() finds an idle session.
    removeRecordingCancelMonitors();
    releaseArea();
    if (displayWatch_) {
        displayWatch_->stop();
        displayWatch_->deleteLater();
        displayWatch_ = nullptr;
    }
    if (hudPanel_) {
        // close() takes the bar off the screen at once, while the object goes later, since this
        // may run inside a click on one of its own buttons.
        hudPanel_->close();
        hudPanel_->deleteLater();
        hudPanel_ = nullptr;
    }
    if (borderPanel_) {
        borderPanel_->close();
        borderPanel_->deleteLater();
        borderPanel_ = nullptr;
    }
    // Calls off a start that is still waiting; with no timer there is nothing to delete.
    delete startTimer_.data();
    if (trayMenu_) {
        if (services_.showControlsInTray) {
            // The tray is told to let go of the menu before the menu is deleted.
            services_.showControlsInTray(nullptr);
        }
        trayMenu_->deleteLater();
        trayMenu_ = nullptr;
    }
    // The engine may be inside its own callback: it goes on a later pass.
    if (engine_) {
        // release() empties engine_ at once, so the session is idle from here on, although the
        // object itself lives until the event loop deletes it.
        engine_.release()->deleteLater();
    }
    recordingScreenRect_ = QRectF();
    recordingArea_ = QRectF();
    recordingScreen_ = nullptr;
    // Called last, so that a listener asking about the session finds it already cleared.
    if (onRecordingStateChanged) {
        onRecordingStateChanged();
    }
}

void RecordingSession::installRecordingCancelMonitors()
{
    recordingCancelMonitors_->install();
}

void RecordingSession::removeRecordingCancelMonitors()
{
    recordingCancelMonitors_->remove();
}

void RecordingSession::handleEscape()
{
    // A repeated Escape while a cancel is under way does nothing more.
    if (!engine_ || recordingCancelRequested_) {
        return;
    }
    if (startTimer_) {
        cancelBeforeStart();
        return;
    }
    const RecordingEngine::State state = engine_->state();
    // In any other state Escape is ignored and the flag stays unset, so finishRecording() treats
    // the file as a normal result and does not delete it.
    if (state != RecordingEngine::State::recording && state != RecordingEngine::State::paused) {
        return;
    }
    // Set before the call, because the completion may arrive from inside cancelRecording(), and
    // finishRecording() tells a cancel from a stop by this flag alone.
    recordingCancelRequested_ = true;
    engine_->cancelRecording();
}

void RecordingSession::showToast(const QString& text, double durationS)
{
    if (services_.showToast) {
        services_.showToast(text, durationS);
        return;
    }
    // Only a running recording limits where a toast may stand. During the delayed start it goes to
    // the recorded display, and without a recording no display is named.
    if (!isRecording() || isWaitingToStart() || !recordingScreen_) {
        ToastWindow::show(text, isWaitingToStart() ? recordingScreen_.data() : nullptr, durationS);
        return;
    }
    // Placed before it shows: a toast mapped inside the area for a moment
    // would be in a frame.
    const std::optional<QRectF> frame
        = OutsideAreaPlacement::centredOutside(QSizeF(ToastWindow::sizeFor(text, ToastWindow::maxWidthOn(nullptr))),
            recordingScreenRect_, OutsideAreaPlacement::visibleFrames(recordingScreen_.data()));
    if (frame) {
        ToastWindow::show(text, nullptr, std::nullopt, frame->center(), durationS);
    } else if (trayMenu_) {
        // No room anywhere: the tray menu keeps the notice.
        trayMenu_->showNotice(text);
    }
}
