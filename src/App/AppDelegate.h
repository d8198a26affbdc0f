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
    // The program ends: only the clipboard monitor stops.
    void applicationWillTerminate();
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
    void handleSelectedImagePinTrigger();
    void handleClipboardImagePinTrigger();
    void handleClipboardTextPinTrigger();
    // Open the first image file of the selection (the copied file list), or
    // the clipboard's image, in the editor; a toast tells when there is none.
    void handleSelectedImageEditTrigger();
    void handleClipboardImageEditTrigger();
    void handleImageMergeMenuTrigger();
    // Does nothing while the merge window is visible.
    void handleImageMergeShortcutTrigger();
    void handleFileUploadTrigger();
    void handleColorPickerTrigger();
    void toggleHistoryPanel();
    void handleFullScreenScreenshotTrigger(bool fromShortcut);
    bool handlePinnedImageEditRequest(const PointImage& image, const std::function<void()>& beforePresent);
    // An ordinary edit of a merged image; false (after a toast) when none opened.
    bool continueEditingMergedImage(const PointImage& image);
    void startCapture(CaptureSession::PostCaptureAction action, std::optional<CaptureTriggerContext> triggerContext,
        std::function<void()> onFirstFramePresented);

    // Opening images from outside (files, links, the share hand-off).
    // False, after a toast that says why, when nothing could be opened, also
    // while another capture or image holds the editor.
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
    CaptureSession::Callbacks sessionCallbacks(bool withSuspend,
        FocusReturn focusReturn = FocusReturn::toFrontmostApplication, std::function<void()> restoreFocus = {});
    // An image to open in the editor, read and decoded off the main thread.
    struct EditorOpening {
        CaptureSession::PresetSource source;
        // The toast when nothing can be opened.
        QString failureKey;
        // Gives the focus back to the window that was active at the request.
        std::function<void()> restoreFocus;
    };
    EditorOpening editorOpening(CaptureSession::PresetSource source, const QString& failureKey);
    void openFileInEditor(const QString& path, EditorOpening opening);
    // The first copied image file (the file manager's selection), or the
    // clipboard's one image: read without waiting for the program that
    // copied it, and an opening until then.
    enum class ClipboardSource { copiedImageFile, clipboardImage };
    void openClipboardInEditor(ClipboardSource source, EditorOpening opening);
    void decodeInEditor(std::function<std::optional<PointImage>()> decode, EditorOpening opening);
    bool presentInEditor(const PointImage& image, const EditorOpening& opening);
    void runNeighbour(const std::function<void()>& hook, bool blockedByCountdown);
    void setSession(std::unique_ptr<CaptureSession> session);
    void clearSession();
    void showStartupDialog();
    void scheduleSettingsOpenFromReopen();
    void cancelPendingReopen();
    void showToast(const QString& key, QScreen* screen, double durationS);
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
