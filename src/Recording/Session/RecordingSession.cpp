#include "Recording/Session/RecordingSession.h"

#include "Recording/Engine/RecordingEngine.h"
#include "Recording/Session/MicrophonePermission.h"
#include "Recording/Session/RecordingBorderPanel.h"
#include "Recording/Session/RecordingHUDPanel.h"
#include "Recording/Session/RecordingSaver.h"
#include "Recording/Session/RecordingToastPlacement.h"
#include "UI/FloatingControlChrome.h"
#include "UI/FloatingWindowStack.h"
#include "UI/ToastWindow.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>

namespace {

constexpr double kConfirmationToastS = 1.5;
constexpr double kFailureToastS = 3.5;
const QSizeF kHUDSize(RecordingHUDPanel::panelWidth, RecordingHUDPanel::panelHeight);

QString failureText(const QString& description)
{
    return Localizer::string(QStringLiteral("recordingFailed")).arg(description);
}

} // namespace

RecordingSession::RecordingSession(RecordingSessionServices services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
    , saver_(std::make_unique<RecordingSaver>(services_.saving))
{
}

RecordingSession::~RecordingSession()
{
    removeRecordingCancelMonitors();
    delete hudPanel_;
    delete borderPanel_;
}

void RecordingSession::beginRecording(const QRectF& rect, QScreen* screen)
{
    if (engine_ || !screen || !services_.makeEngine) {
        return;
    }
    recordingScreenRect_ = rect;
    recordingScreen_ = screen;
    recordingCancelRequested_ = false;

    const QRectF screenFrame = YUpGeometry::screenFrame(screen);
    borderPanel_ = new RecordingBorderPanel(screen);
    borderPanel_->setSelectionRect(rect.translated(-screenFrame.topLeft()));
    FloatingWindowStack::shared().orderFront(borderPanel_);

    const bool systemAudio = Defaults::recordingSystemAudioEnabled();
    // A microphone setting without the permission records without it and
    // stays as it is.
    const bool microphone = Defaults::recordingMicrophoneEnabled() && microphonePermissionGranted();

    hudPanel_ = new RecordingHUDPanel(services_.availableDevices);
    hudPanel_->updateElapsedSeconds(0);
    placeHUD();
    hudPanel_->configureAudioButtons(systemAudio, microphone);
    installBarCallbacks();
    FloatingWindowStack::shared().orderFront(hudPanel_);

    engine_ = services_.makeEngine();
    installEngineCallbacks();
    installRecordingCancelMonitors();
    if (onRecordingStateChanged) {
        onRecordingStateChanged();
    }

    // The X server cannot leave a window out of the grab: our own windows
    // stay outside the rectangle, and a toast still up is taken away.
    std::vector<quint32> excluded { quint32(borderPanel_->winId()), quint32(hudPanel_->winId()) };
    for (const quint32 toast : ToastWindow::captureExcludedWindowNumbers()) {
        excluded.push_back(toast);
    }
    ToastWindow::dismissForCaptureIfNeeded();

    RecordingAudioOptions audio;
    audio.systemAudio = systemAudio;
    audio.microphone = microphone;
    audio.microphoneDeviceUID = Defaults::recordingMicrophoneDeviceUID();
    RecordingScreen recordingScreen;
    recordingScreen.displayID = services_.displayID ? services_.displayID(screen) : std::nullopt;
    recordingScreen.frame = screenFrame;
    recordingScreen.backingScaleFactor = screen->devicePixelRatio();
    engine_->startRecording(rect, recordingScreen, excluded, audio);
}

void RecordingSession::stopRecording()
{
    if (engine_) {
        engine_->stopRecording();
    }
}

void RecordingSession::installBarCallbacks()
{
    QPointer<RecordingSession> self(this);
    hudPanel_->onStopRecording = [self] {
        if (self && self->engine_) {
            self->engine_->stopRecording();
        }
    };
    hudPanel_->onPauseRecording = [self] {
        if (self && self->engine_) {
            self->engine_->pauseRecording();
        }
    };
    hudPanel_->onResumeRecording = [self] {
        if (self && self->engine_) {
            self->engine_->resumeRecording();
        }
    };
    hudPanel_->onToggleSystemAudio = [self](bool enabled) {
        if (!self) {
            return;
        }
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
        Defaults::setRecordingSystemAudioEnabled(enabled);
        if (self->hudPanel_) {
            self->hudPanel_->configureAudioButtons(
                enabled, Defaults::recordingMicrophoneEnabled() && self->microphonePermissionGranted());
        }
        self->showToast(Localizer::string(QStringLiteral("recordingSystemAudioChangeFailed")), kConfirmationToastS);
    };
    engine_->onMicrophoneCaptureFailed = [self] {
        if (!self) {
            return;
        }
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
        if (hudPanel_) {
            hudPanel_->configureAudioButtons(Defaults::recordingSystemAudioEnabled(), false);
        }
        return;
    case MicrophonePermission::Status::undetermined: {
        // Until the answer comes the bar shows the microphone on and the
        // engine hears nothing.
        QPointer<RecordingSession> self(this);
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
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<RecordingSession> self(this);
    connect(alert, &QMessageBox::finished, this, [self, alert, openSettings] {
        if (self && alert->clickedButton() == openSettings) {
            self->openMicrophoneSystemSettings();
        }
    });
    // Not blocking: the recording goes on while the alert is up.
    alert->open();
    alert->raise();
    alert->activateWindow();
}

void RecordingSession::openMicrophoneSystemSettings()
{
    if (services_.openMicrophoneSettings) {
        services_.openMicrophoneSettings();
        return;
    }
    const QString mixer = QStandardPaths::findExecutable(QStringLiteral("pavucontrol"));
    if (!mixer.isEmpty()) {
        QProcess::startDetached(mixer, { QStringLiteral("--tab=4") });
    }
}

void RecordingSession::updateRecordingHUD(int seconds)
{
    if (!hudPanel_) {
        return;
    }
    hudPanel_->updateElapsedSeconds(seconds);
    // Once the user has moved the bar it stays where it was put.
    if (recordingScreen_ && !hudPanel_->userHasDragged()) {
        placeHUD();
    }
}

void RecordingSession::placeHUD()
{
    hudPanel_->placeAt(FloatingControlChrome::origin(
        kHUDSize, recordingScreenRect_, YUpGeometry::visibleFrame(recordingScreen_.data())));
}

void RecordingSession::finishRecording(const std::optional<QString>& path, const std::optional<RecordingError>& error)
{
    const bool cancelled = std::exchange(recordingCancelRequested_, false);
    stopRecordingUI();
    if (cancelled) {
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
    if (!services_.interruptedRecordings) {
        return;
    }
    for (const QString& path : services_.interruptedRecordings()) {
        saver_->saveRecoveredRecording(path);
    }
}

void RecordingSession::stopRecordingUI()
{
    removeRecordingCancelMonitors();
    if (hudPanel_) {
        hudPanel_->close();
        hudPanel_->deleteLater();
        hudPanel_ = nullptr;
    }
    if (borderPanel_) {
        borderPanel_->close();
        borderPanel_->deleteLater();
        borderPanel_ = nullptr;
    }
    // The engine may be inside its own callback: it goes on a later pass.
    if (engine_) {
        engine_.release()->deleteLater();
    }
    recordingScreenRect_ = QRectF();
    recordingScreen_ = nullptr;
    if (onRecordingStateChanged) {
        onRecordingStateChanged();
    }
}

void RecordingSession::installRecordingCancelMonitors()
{
    removeRecordingCancelMonitors();
    QPointer<RecordingSession> self(this);
    if (services_.inputMonitor) {
        recordingCancelGlobalMonitor_
            = services_.inputMonitor->addMonitor([self](const GlobalInputMonitor::Event& event) {
                  if (self && event.kind == GlobalInputMonitor::Event::Kind::keyDown && event.isEscape) {
                      self->handleEscape(event.modifiers);
                  }
              });
    }
    qApp->installEventFilter(this);
    recordingCancelLocalMonitor_ = true;
}

void RecordingSession::removeRecordingCancelMonitors()
{
    recordingCancelGlobalMonitor_.reset();
    if (std::exchange(recordingCancelLocalMonitor_, false) && qApp) {
        qApp->removeEventFilter(this);
    }
}

bool RecordingSession::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !recordingCancelLocalMonitor_) {
        return QObject::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers held
        = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key->key() != Qt::Key_Escape || held != Qt::NoModifier) {
        return QObject::eventFilter(watched, event);
    }
    // A plain Escape reaches nothing else of ours during a recording.
    handleEscape(0);
    return true;
}

void RecordingSession::handleEscape(quint32 modifiers)
{
    constexpr quint32 kCancelBlockers = GlobalInputMonitor::command | GlobalInputMonitor::shift
        | GlobalInputMonitor::option | GlobalInputMonitor::control;
    if ((modifiers & kCancelBlockers) != 0 || !engine_ || recordingCancelRequested_) {
        return;
    }
    const RecordingEngine::State state = engine_->state();
    if (state != RecordingEngine::State::recording && state != RecordingEngine::State::paused) {
        return;
    }
    recordingCancelRequested_ = true;
    engine_->cancelRecording();
}

void RecordingSession::showToast(const QString& text, double durationS)
{
    if (services_.showToast) {
        services_.showToast(text, durationS);
        return;
    }
    ToastWindow::show(text, nullptr, durationS);
    ToastWindow* toast = ToastWindow::current();
    if (!isRecording() || !toast || !recordingScreen_) {
        return;
    }
    const QRectF shown(toast->screenOrigin(), QSizeF(toast->size()));
    const double grow = 4;
    const QRectF recorded = recordingScreenRect_.adjusted(-grow, -grow, grow, grow);
    if (!shown.intersects(recorded)) {
        return;
    }
    if (const auto center = RecordingToastPlacement::centerOutside(
            recorded, QSizeF(toast->size()), YUpGeometry::screenFrame(recordingScreen_.data()))) {
        ToastWindow::show(text, nullptr, std::nullopt, center, durationS);
    }
}
