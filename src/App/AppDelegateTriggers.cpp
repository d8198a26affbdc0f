/*
 * Turns hot key, tray and menu requests into captures, editor sessions, pins, uploads and merges.
 * Apart from the history panel toggle, the handlers first look at what is going on (a recording,
 * an open overlay, a countdown, an image being opened) and then drop the request, pass it to the
 * running session or start new work through services_. New captures go through startCapture, while
 * finished images go to services_.sessions->present. In both cases the session is stored with
 * setSession before applyHotkeyState runs.
 */
#include "App/AppDelegate.h"

#include "Clipboard/ClipboardImageSource.h"
#include "Platform/FileNameBytes.h"
#include "Platform/UserDefaults.h"
#include "UI/CountdownWindow.h"
#include "Utilities/Defaults.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace {

// The full-screen capture gives up after this; the trigger then reports failure.
constexpr int kFullScreenCaptureTimeoutMs = 5000;

} // namespace

// One key means different things, and the order of the tests decides which: it stops a running
// recording, is swallowed by an open overlay, brings back a suspended edit, and only then starts a
// new capture. Without a context from the caller, a programmatic one is made now.
void AppDelegate::handleTrigger(bool fromShortcut, std::optional<CaptureTriggerContext> triggerContext)
{
    const CaptureTriggerContext context
        = triggerContext.value_or(CaptureTriggerContext::makeNow(CaptureTriggerContext::Source::programmatic));
    if (isRecording()) {
        if (services_.stopRecording) {
            services_.stopRecording();
        }
        return;
    }
    if (overlayController_) {
        return;
    }
    if (resumeSuspendedEditIfAvailable()) {
        return;
    }
    // Screenshots from the tray menu are not counted.
    startCapture(CaptureSession::PostCaptureAction::edit, context,
        fromShortcut ? services_.screenshotShortcutUsed : std::function<void()>());
}

// Differs from handleTrigger only while an overlay is open, where the tap can confirm the
// selection. With no recording and no overlay it goes on as a shortcut press, so it counts as
// shortcut use.
void AppDelegate::handleDoubleTap(const CaptureTriggerContext& context)
{
    if (isRecording()) {
        if (services_.stopRecording) {
            services_.stopRecording();
        }
        return;
    }
    if (overlayController_) {
        // With a custom clipboard hot key set, the double tap leaves the overlay alone. It returns
        // in either case.
        if (!Defaults::hasCustomClipboardHotkey()) {
            overlayController_->confirmFromKeyboard();
        }
        return;
    }
    handleTrigger(true, context);
}

void AppDelegate::startCapture(CaptureSession::PostCaptureAction action,
    std::optional<CaptureTriggerContext> triggerContext, std::function<void()> onFirstFramePresented)
{
    const CaptureTriggerContext context
        = triggerContext.value_or(CaptureTriggerContext::makeNow(CaptureTriggerContext::Source::programmatic));
    // Tested here although callers test too: the countdown calls this seconds after its own check,
    // and an overlay or a recording may have begun meanwhile.
    if (overlayController_ || isRecording() || !services_.sessions) {
        return;
    }
    CaptureSession::Callbacks callbacks = sessionCallbacks(action != CaptureSession::PostCaptureAction::record);
    callbacks.onFirstFramePresented = std::move(onFirstFramePresented);
    setSession(services_.sessions->makeCapture(action, context, std::move(callbacks)));
    // The session may not have been made, so the controller is tested before it is activated. The
    // hot keys are brought up to date either way.
    if (overlayController_) {
        overlayController_->activate();
    }
    applyHotkeyState();
}

void AppDelegate::handleActionTrigger(CaptureSession::PostCaptureAction action)
{
    if (isBusy()) {
        return;
    }
    startCapture(action, std::nullopt, {});
}

void AppDelegate::handleCountdownTrigger()
{
    if (isBusy()) {
        return;
    }
    // Both callbacks below clear this flag. If one left it set, the triggers that runNeighbour
    // blocks during a countdown would stay blocked. The first clears it before startCapture, so
    // the new capture does not begin with a countdown still marked as running.
    countdownActive_ = true;
    // The callbacks run later and may outlast the delegate, so they hold a guarded pointer and
    // test it first.
    QPointer<AppDelegate> self(this);
    CountdownWindow::Options options;
    options.inputMonitor = services_.inputMonitor;
    options.ownPresses = services_.ownPresses;
    options.timing.tickMs = services_.countdownTickMs;
    CountdownWindow::start(
        Defaults::countdownSeconds(),
        [self] {
            if (!self) {
                return;
            }
            self->countdownActive_ = false;
            self->startCapture(CaptureSession::PostCaptureAction::edit, std::nullopt, {});
        },
        [self] {
            if (self) {
                self->countdownActive_ = false;
            }
        },
        options);
}

// An open overlay or a recording blocks every hook run through here; a countdown blocks only those
// that ask for it. Merge, upload and colour picking pass true, while pinning selected images or
// clipboard text passes false and still works during a countdown.
void AppDelegate::runNeighbour(const std::function<void()>& hook, bool blockedByCountdown)
{
    if (overlayController_ || isRecording() || (blockedByCountdown && countdownActive_)) {
        return;
    }
    if (hook) {
        hook();
    }
}

void AppDelegate::handleSelectedImagePinTrigger()
{
    runNeighbour(services_.pinSelectedImages, false);
}

// Does not use runNeighbour, because an open overlay takes this key itself instead of blocking it.
void AppDelegate::handleClipboardImagePinTrigger()
{
    if (isRecording()) {
        return;
    }
    if (overlayController_) {
        overlayController_->pinFromKeyboard();
        return;
    }
    if (services_.pinClipboardImage) {
        services_.pinClipboardImage();
    }
}

void AppDelegate::handleClipboardTextPinTrigger()
{
    runNeighbour(services_.pinClipboardText, false);
}

void AppDelegate::handleSelectedImageEditTrigger()
{
    if (isBusy() || isOpeningImage()) {
        return;
    }
    openClipboardInEditor(ClipboardSource::copiedImageFile,
        editorOpening(CaptureSession::PresetSource::finder, QStringLiteral("selectedImageEditNoImage")));
}

void AppDelegate::handleClipboardImageEditTrigger()
{
    if (isBusy() || isOpeningImage()) {
        return;
    }
    openClipboardInEditor(ClipboardSource::clipboardImage,
        editorOpening(CaptureSession::PresetSource::clipboard, QStringLiteral("clipboardImageEditNoImage")));
}

// The clipboard is read asynchronously, so the result arrives in the callback. Exactly one of
// three things follows for a current reply: a file is opened, image data is decoded, or the
// failure toast is shown.
void AppDelegate::openClipboardInEditor(ClipboardSource source, EditorOpening opening)
{
    if (!services_.pasteboard) {
        showToast(opening.failureKey, nullptr, 1.5);
        return;
    }
    // Numbers this opening so that a late reply can be told apart. If the counter goes from 4 to 5
    // before the reply to 4 arrives, that reply sees 4 != 5 and returns without an editor or a
    // toast.
    const quint64 generation = ++openGeneration_;
    const auto reading = source == ClipboardSource::copiedImageFile ? ClipboardImageSource::Reading::filesOnly
                                                                    : ClipboardImageSource::Reading::filesAndData;
    ClipboardImageSource::readImages(*services_.pasteboard, reading, this,
        [this, source, generation, opening = std::move(opening)](ClipboardImageSource::Images images) mutable {
            if (generation != openGeneration_) {
                return;
            }
            // When several files were copied, only the first is opened.
            if (source == ClipboardSource::copiedImageFile && !images.files.isEmpty()) {
                // Read and decoded off the main thread, from a private copy.
                openFileInEditor(FileNameBytes::localPath(images.files.front()), std::move(opening));
            } else if (source == ClipboardSource::clipboardImage && !images.pending.isEmpty()) {
                // Decoded off the main thread, with limits.
                decodeInEditor(
                    [pending = std::move(images.pending)] { return pending.decode().image; }, std::move(opening));
            } else {
                // Nothing was handed on to be opened, so this opening is marked as finished here.
                finishedOpenGeneration_ = generation;
                showToast(opening.failureKey, nullptr, 1.5);
            }
        });
}

void AppDelegate::handleImageMergeMenuTrigger()
{
    runNeighbour(services_.openImageMerge, true);
}

void AppDelegate::handleImageMergeShortcutTrigger()
{
    // A visible merge window is left as it is; the tray item brings it forward.
    if (services_.isImageMergeWindowVisible && services_.isImageMergeWindowVisible()) {
        return;
    }
    runNeighbour(services_.openImageMergeFromSelection, true);
}

void AppDelegate::handleFileUploadTrigger()
{
    runNeighbour(services_.uploadFiles, true);
}

void AppDelegate::handleColorPickerTrigger()
{
    runNeighbour(services_.pickColor, true);
}

void AppDelegate::toggleHistoryPanel()
{
    if (services_.toggleHistoryPanel) {
        services_.toggleHistoryPanel();
    }
}

// The result tells the merge window whether the editor took the image. Unlike the hot key
// handlers, a refusal is shown as a toast.
bool AppDelegate::continueEditingMergedImage(const PointImage& image)
{
    if (isBusy() || isOpeningImage()) {
        showToast(QStringLiteral("imageMergeFailed"), nullptr, 1.5);
        return false;
    }
    return presentInEditor(
        image, editorOpening(CaptureSession::PresetSource::merge, QStringLiteral("imageMergeFailed")));
}

// Returns true only once a session exists and beforePresent has run. On false the hook was not
// called, so the pin is still there.
bool AppDelegate::handlePinnedImageEditRequest(const PointImage& image, const std::function<void()>& beforePresent)
{
    if (isBusy()) {
        showToast(QStringLiteral("pinnedImageEditBusy"), nullptr, 1.5);
        return false;
    }
    if (image.isNull() || !services_.sessions) {
        return false;
    }
    const bool acrossSpaces = UserDefaults::standard().boolForKey(QStringLiteral("pinAcrossSpaces"));
    auto session = services_.sessions->present(
        image, CaptureSession::PresetSource::pin, acrossSpaces, sessionCallbacks(true, FocusReturn::none));
    if (!session) {
        return false;
    }
    // The pin closes only once the editor is open, so a failure loses nothing.
    if (beforePresent) {
        beforePresent();
    }
    setSession(std::move(session));
    applyHotkeyState();
    return true;
}

void AppDelegate::handleFullScreenScreenshotTrigger(bool fromShortcut)
{
    if (isBusy()) {
        return;
    }
    // Counted before the grab, so a shortcut press counts even when the capture then fails.
    if (fromShortcut && services_.screenshotShortcutUsed) {
        services_.screenshotShortcutUsed();
    }
    const auto fail = [this] { showToast(QStringLiteral("fullScreenScreenshotFailed"), nullptr, 1.5); };
    // Takes the screen under the pointer, or the primary one when the pointer is on none.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen || screen->geometry().isEmpty() || !services_.captureScreen || !services_.sessions) {
        fail();
        return;
    }
    const std::optional<PointImage> image = services_.captureScreen(screen, kFullScreenCaptureTimeoutMs);
    if (!image || image->isNull()) {
        fail();
        return;
    }
    auto session
        = services_.sessions->present(*image, CaptureSession::PresetSource::fullScreen, false, sessionCallbacks(true));
    if (!session) {
        fail();
        return;
    }
    setSession(std::move(session));
    applyHotkeyState();
}
