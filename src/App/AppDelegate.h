#pragma once

#include "App/AppDelegateServices.h"
#include "App/CaptureSession.h"
#include "App/StatusBarController.h"
#include "Platform/NotificationCenter.h"
#include "Utilities/DeferredDeletes.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class KeyMonitor;
class SerialQueue;
class QScreen;
class QTimer;

// The coordinator of the tray program: passes the launch gate, initialises
// once, routes every trigger (hot keys, the double tap, the tray menu, the
// countdown, images opened from outside) to at most one capture or edit
// session, and takes each finished edit to the clipboard and the history.
// Main thread only.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(AppDelegateServices services);
    ~AppDelegate() override;

    // Launch: the gate, then initialisation or the startup dialog.
    void applicationDidFinishLaunching();
    // The program was started again without files.
    void applicationShouldHandleReopen();
    void applicationDidChangeScreenParameters();
    void initializeApp();
    bool isInitialized() const { return appInitialized_; }
    bool isStartupDialogShown() const { return startupDialogShown_; }
    // The launch button of the startup dialog.
    void launchFromStartupDialog();

    // Hot-key and double-tap state after every change.
    void applyHotkeyState();

    // Triggers.
    void handleTrigger(bool fromShortcut, std::optional<CaptureTriggerContext> triggerContext);
    void handleDoubleTap(const CaptureTriggerContext& context);
    void handleCountdownTrigger();
    void handleActionTrigger(CaptureSession::PostCaptureAction action);
    void handleClipboardImagePinTrigger();
    void handleFullScreenScreenshotTrigger(bool fromShortcut);
    bool handlePinnedImageEditRequest(const PointImage& image, const std::function<void()>& beforePresent);
    void startCapture(CaptureSession::PostCaptureAction action, std::optional<CaptureTriggerContext> triggerContext,
        std::function<void()> onFirstFramePresented);

    // Opening images from outside (files, links, the share hand-off).
    bool requestOpenImageURLs(const QList<QUrl>& urls);
    bool openImageURLs(const QList<QUrl>& urls);
    void launchImageFile(const QUrl& fileURL);
    void handleShareHandoff(const QString& path);
    static std::optional<QUrl> resolvedImageFileURL(const QUrl& url);
    static bool isImageFile(const QUrl& fileURL);

    // Edit completion and parked edits.
    void handleEditCompletion(std::optional<PointImage> image);
    void handleEditSuspension(CaptureSession::SuspendedEditDraft draft);
    bool resumeSuspendedEditIfAvailable();
    QScreen* screen(const CaptureSession::SuspendedEditDraft& draft) const;

    // State, for the tray menu and tests.
    CaptureSession* overlayController() const { return overlayController_.get(); }
    bool isCountdownActive() const { return countdownActive_; }
    bool hasSuspendedEditDraft() const { return suspendedEditDraft_.has_value(); }
    KeyMonitor* keyMonitor() const { return keyMonitor_.get(); }
    StatusBarController* statusBarController() const { return statusBarController_; }
    bool isBusy() const;
    // Images whose decoding is under way.
    bool isOpeningImage() const { return openGeneration_ != finishedOpenGeneration_; }

private:
    enum class FocusReturn { toFrontmostApplication, none };
    CaptureSession::Callbacks sessionCallbacks(
        bool withSuspend, FocusReturn focusReturn = FocusReturn::toFrontmostApplication);
    void setSession(std::unique_ptr<CaptureSession> session);
    void clearSession();
    void showStartupDialog();
    void scheduleSettingsOpenFromReopen();
    void cancelPendingReopen();
    void showToast(const QString& key, QScreen* screen, double durationS);
    void presentDecodedImage(std::optional<PointImage> image);
    bool isRecording() const;

    AppDelegateServices services_;
    std::unique_ptr<KeyMonitor> keyMonitor_;
    QPointer<StatusBarController> statusBarController_;
    std::unique_ptr<CaptureSession> overlayController_;
    // Brings back what was hidden for the session's grabs.
    std::function<void()> restoreAfterSession_;
    DeferredDeletes<CaptureSession> endingSessions_;
    bool countdownActive_ = false;
    bool appInitialized_ = false;
    bool startupDialogShown_ = false;
    std::optional<CaptureSession::SuspendedEditDraft> suspendedEditDraft_;
    QTimer* pendingReopenSettings_;
    QList<QUrl> pendingOpenImageURLs_;
    std::unique_ptr<SerialQueue> openQueue_;
    quint64 openGeneration_ = 0;
    quint64 finishedOpenGeneration_ = 0;
    std::vector<std::unique_ptr<NotificationCenter::ObserverToken>> observers_;
};
