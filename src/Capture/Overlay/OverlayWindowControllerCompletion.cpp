/*
 * Carries a selection on an overlay panel from its first drag to its outcome: an editor, a
 * recording, a pin, recognised text or a translation. Completion converts the rectangle into
 * screen and capture coordinates, locks the views, then uses a stored display snapshot, starts a
 * window capture, parks the request until a snapshot arrives, or reports failure. The image and
 * request then reach presentInitialSelection, which branches on postCaptureAction_. While an
 * editor exists, further selection events only move it and don't start another capture. Paths that
 * end the session call tearDown before the completion callback, so callbacks and values needed
 * afterwards are held in locals.
 */
#include "Capture/Overlay/OverlayWindowController.h"

#include "Capture/Overlay/CursorChipWindow.h"
#include "Capture/Overlay/OverlayPanel.h"
#include "Capture/Overlay/SelectionView.h"
#include "Capture/Screen/CaptureScreen.h"
#include "Capture/Screen/ScreenCapturer.h"
#include "Handoffs/OCRTranslatePanelPresenting.h"
#include "Handoffs/PinLaunching.h"
#include "Platform/Pasteboard.h"
#include "Translation/OCRProviderError.h"
#include "UI/FloatingWindowStack.h"
#include "UI/ToastWindow.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Localizer.h"
#include "Utilities/MainRunLoopScheduler.h"

#include <QGuiApplication>
#include <QScreen>

// Moves a view-local rectangle into y-up screen space by adding the panel's origin. With a panel
// whose converted frame starts at (1920, 0), a view rectangle at (10, 20) becomes (1930, 20).
// Without a view or window there is no origin to add, so the input comes back unchanged.
QRectF OverlayWindowController::screenRect(const QRectF& viewRect, const SelectionView* view)
{
    if (!view || !view->window()) {
        return viewRect;
    }
    // The view fills its panel: its y-up origin is the panel's bottom left.
    const QRectF frame = YUpGeometry::globalToScreen(QRectF(view->window()->geometry()));
    return viewRect.translated(frame.topLeft());
}

// Flips a y-up screen rectangle into top-left-origin capture space, measured from the primary
// screen whichever display holds the selection. With a primary height of 1080, y = 100 and height
// = 200 give 1080 - 100 - 200 = 780. Width, height and x stay as they are.
QRectF OverlayWindowController::captureRect(const QRectF& screenRect)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const double primaryHeight = screens.isEmpty() ? 0 : screens.first()->geometry().height();
    return QRectF(
        screenRect.x(), primaryHeight - screenRect.y() - screenRect.height(), screenRect.width(), screenRect.height());
}

// Reads the four settings that apply() writes back, so a view's selection behaviour can be saved
// and later restored. The two must list the same settings, or a restore would leave one of them
// stale.
OverlayWindowController::SelectionViewState OverlayWindowController::SelectionViewState::of(const SelectionView& view)
{
    return { view.selectionSizeLabelOverride(), view.selectionLocked(), view.selectionInteractionEnabled(),
        view.selectionAdjustmentBounds() };
}

void OverlayWindowController::SelectionViewState::apply(SelectionView& view) const
{
    view.setSelectionSizeLabelOverride(selectionSizeLabelOverride);
    view.setSelectionLocked(selectionLocked);
    view.setSelectionInteractionEnabled(selectionInteractionEnabled);
    view.setSelectionAdjustmentBounds(selectionAdjustmentBounds);
}

// Drops the history position together with the drafts kept for it. Both selection changes and
// completions under an open editor call this, because a new area no longer belongs to the entry
// being browsed.
void OverlayWindowController::clearHistoryBrowsing()
{
    historyEntryIndex_.reset();
    currentEditHistoryDraft_.reset();
    historyEditorDrafts_.clear();
}

// Clears the chip left from before the drag and, for some sessions, brings up the magnifier lens.
void OverlayWindowController::selectionDidStart(SelectionStartReason reason)
{
    if (chipWindow_) {
        chipWindow_->dismiss();
        chipWindow_->deleteLater();
        // Nulling the pointer stops a later start from dismissing a window already queued for
        // deletion.
        chipWindow_ = nullptr;
    }
    // The lens needs all of these: a fresh selection rather than another start reason, no lens
    // yet, a plain session, an edit or quick-pin action, and no pending pointer feedback.
    // selectionDidComplete dismisses it again.
    if (reason == SelectionStartReason::newSelection && !magnifierLensPanel_ && kind_ == Kind::plain
        && (postCaptureAction_ == PostCaptureAction::edit || postCaptureAction_ == PostCaptureAction::quickPin)
        && pendingPointerFeedback_ == PointerFeedback::none) {
        setupMagnifierLensPanel();
    }
}

// Keeps an open editor and its stored context in step while the selection is being altered. An
// altered area no longer matches a captured window, so the window image and the window flag are
// dropped.
void OverlayWindowController::selectionDidChange(const QRectF& rect, SelectionView* view)
{
    if (!view || !view->window()) {
        return;
    }
    clearHistoryBrowsing();
    if (editController_) {
        editController_->setIsWindowCapture(false);
    }
    const QRectF screen = screenRect(rect, view);
    const QRectF capture = captureRect(screen);
    if (activeEditorContext_) {
        ActiveEditorContext context = *activeEditorContext_;
        context.captureRect = capture;
        context.selectionRect = screen;
        context.selectionViewRect = rect;
        // The saved view state becomes no label override, unlocked and interactive; only the
        // adjustment bounds carry over. They are read from the old context, which is not replaced
        // until the end of this block.
        context.selectionViewState
            = { std::nullopt, false, true, activeEditorContext_->selectionViewState.selectionAdjustmentBounds };
        context.windowBaseImage.reset();
        context.isWindowCapture = false;
        activeEditorContext_ = context;
    }
    if (editController_) {
        editController_->updateLayout(screen, rect, capture);
    }
}

// Decides where the image for a finished selection comes from. The order of the checks matters: an
// open editor is served first, even after the session has ended, and recordings and non-plain
// sessions leave before any snapshot lookup.
void OverlayWindowController::selectionDidComplete(
    const QRectF& rect, SelectionView* view, bool isWindowSelection, std::optional<quint32> windowID)
{
    dismissMagnifierLensPanel();
    QWidget* window = view ? view->window() : nullptr;
    QScreen* screen = window ? window->screen() : nullptr;
    // A rectangle can't be placed without both a window and its screen, so the whole session is
    // cancelled rather than continued with a guess.
    if (!window || !screen) {
        cancel();
        return;
    }
    activeSelectionView_ = view;
    activeScreen_ = screen;
    const QRectF screenRectangle = screenRect(rect, view);
    const QRectF captureRectangle = captureRect(screenRectangle);
    if (editController_) {
        clearHistoryBrowsing();
        editController_->setIsWindowCapture(false);
        editController_->updateLayout(screenRectangle, rect, captureRectangle);
        return;
    }
    if (sessionEnded_) {
        return;
    }
    // Locked before the image is obtained, so the selection can't shift while a capture or a
    // snapshot is still outstanding.
    lockSelectionForCompletion(window);
    const std::optional<quint32> displayID = displayIDOf(screen);
    if (!displayID) {
        finishSelectionCaptureFailure();
        return;
    }
    const PendingSelection request { rect, screenRectangle, captureRectangle, screen, view, *displayID,
        isWindowSelection, windowID };

    if (postCaptureAction_ == PostCaptureAction::record) {
        // A recording needs the window's area, never its image.
        presentInitialSelection(request, std::nullopt, std::nullopt);
        return;
    }
    // Sessions of another kind don't use the display snapshots. They capture the window when its
    // ID is known and otherwise go on without an image.
    if (kind_ != Kind::plain) {
        if (isWindowSelection && windowID) {
            startWindowCapture(*windowID, request, std::nullopt);
        } else {
            presentInitialSelection(request, std::nullopt, std::nullopt);
        }
        return;
    }
    // A stored snapshot is used only once no focus-sensitive snapshot is pending on any display,
    // not just on this one. Until then, even a display that already has its image falls through to
    // the waiting case below.
    if (const auto snapshot = screenSnapshots_.find(*displayID);
        snapshot != screenSnapshots_.end() && pendingFocusSensitiveSnapshotDisplayIDs_.empty()) {
        const PointImage image = snapshot->second;
        if (const auto direct = directWindowCaptureID(request, image)) {
            startWindowCapture(*direct, request, image);
        } else {
            finishInitialSelection(request, image, std::nullopt);
        }
        return;
    }
    // Waiting makes sense only while a snapshot can still arrive: it was expected, it hasn't
    // failed and capturing hasn't finished. Interaction is switched off so that the parked request
    // keeps matching what the view shows.
    if (expectedSnapshotDisplayIDs_.count(*displayID) && !failedSnapshotDisplayIDs_.count(*displayID)
        && !snapshotCaptureFinished_) {
        view->setSelectionInteractionEnabled(false);
        pendingSelection_ = request;
        return;
    }
    // Reached when this display's snapshot was not expected, has failed, or can no longer be
    // waited for because capturing has finished.
    finishSelectionCaptureFailure();
}

// Locks the selection view in every remaining panel and orders out all panels but the active one,
// which stays up to host the selection. Entries in windows_ may be null and are skipped.
void OverlayWindowController::lockSelectionForCompletion(QWidget* activeWindow)
{
    for (const auto& panel : windows_) {
        if (!panel) {
            continue;
        }
        if (auto* view = qobject_cast<SelectionView*>(panel->contentView())) {
            view->setSelectionLocked(true);
        }
        if (panel != activeWindow) {
            FloatingWindowStack::shared().orderOut(panel);
        }
    }
    if (cursorWasPushed_ && !cursorPopped_) {
        cursorPopped_ = true;
    }
}

// Cuts the selection out of a display's snapshot. The rectangle must lie wholly within the
// display: on bounds of 1920 x 1080 at the origin, x = 1900 with width 50 ends at 1950 and yields
// no image instead of a partial one.
std::optional<PointImage> OverlayWindowController::preSnapshotImage(
    const QRectF& captureRectangle, QScreen* screen, const std::optional<PointImage>& preSnapshot) const
{
    const std::optional<quint32> id = displayIDOf(screen);
    if (!preSnapshot || !id) {
        return std::nullopt;
    }
    const std::optional<QRectF> bounds = displayBounds(*id);
    if (!bounds || !bounds->contains(captureRectangle)) {
        return std::nullopt;
    }
    const CaptureScreen captureScreen { id, *bounds, preSnapshot->scale() };
    return ScreenCapturer::crop(preSnapshot->pixels, captureRectangle, captureScreen);
}

// Bundles what the editor needs, including the view's state at this moment. The override image
// comes from the controller's preset, not from the request.
OverlayWindowController::ActiveEditorContext OverlayWindowController::editorContext(const PendingSelection& request,
    const std::optional<PointImage>& preSnapshot, const std::optional<PointImage>& windowBaseImage,
    bool isWindowCapture) const
{
    ActiveEditorContext context;
    context.captureRect = request.captureRect;
    context.screen = request.screen;
    context.selectionRect = request.screenRect;
    context.selectionViewRect = request.rect;
    context.hostSelectionView = request.selectionView;
    if (request.selectionView) {
        context.selectionViewState = SelectionViewState::of(*request.selectionView);
    }
    context.preSnapshot = preSnapshot;
    context.overrideBaseImage = presetImage_;
    context.windowBaseImage = windowBaseImage;
    context.isWindowCapture = isWindowCapture;
    return context;
}

// Common last step for selections with or without an image; either image may be absent.
void OverlayWindowController::presentInitialSelection(const PendingSelection& request,
    const std::optional<PointImage>& preSnapshot, const std::optional<PointImage>& windowBaseImage)
{
    switch (postCaptureAction_) {
    case PostCaptureAction::quickPin:
    case PostCaptureAction::textRecognition:
    case PostCaptureAction::copyImageText:
    case PostCaptureAction::screenshotTranslation:
        completeImmediateAction(request, preSnapshot, windowBaseImage);
        return;
    case PostCaptureAction::record: {
        tearDown();
        // Both callbacks are copied before either runs, so the second can still be called whatever
        // the first does to this controller.
        const auto onComplete = callbacks_.onComplete;
        const auto onRecordingSelection = callbacks_.onRecordingSelection;
        if (onComplete) {
            onComplete(std::nullopt);
        }
        if (onRecordingSelection) {
            onRecordingSelection(request.screenRect, request.screen);
        }
        return;
    }
    case PostCaptureAction::edit: {
        // It counts as a window capture only if the user picked a window and its image was really
        // obtained. A window pick without an image is treated as an ordinary area.
        const ActiveEditorContext context = editorContext(
            request, preSnapshot, windowBaseImage, windowBaseImage.has_value() && request.isWindowSelection);
        activeEditorContext_ = context;
        showEditor(context);
        return;
    }
    }
}

void OverlayWindowController::showEditor(const ActiveEditorContext& context)
{
    if (!services_.makeEditor) {
        return;
    }
    EditWindowControllerSetup setup;
    setup.captureRect = context.captureRect;
    setup.screen = context.screen;
    setup.selectionRect = context.selectionRect;
    setup.selectionViewRect = context.selectionViewRect;
    setup.hostSelectionView = context.hostSelectionView;
    setup.preSnapshot = context.preSnapshot;
    setup.overrideBaseImage = context.overrideBaseImage;
    setup.windowBaseImage = context.windowBaseImage;
    setup.isWindowCapture = context.isWindowCapture;
    setup.onRecordingSelection = callbacks_.onRecordingSelection;
    setup.onRequestFocusReturn = callbacks_.onRequestFocusReturn;
    setup.keepsHostWindowAcrossSpaces = keepsEditorAcrossSpaces_;
    QPointer<OverlayWindowController> weak(this);
    setup.onComplete = [weak](std::optional<PointImage> image) {
        if (!weak) {
            return;
        }
        weak->tearDown();
        // Checked again because tearing down may lead to this controller's deletion. The callback
        // is then copied out before the editor is retired, and nothing after that touches the
        // controller.
        if (!weak) {
            return;
        }
        const auto onComplete = weak->callbacks_.onComplete;
        weak->retireEditor();
        if (onComplete) {
            onComplete(std::move(image));
        }
    };
    editController_ = services_.makeEditor(std::move(setup));
    if (editController_) {
        editController_->show();
    }
}

// Finishes the actions that need no editor. The image is settled first, with a window image
// preferred over a crop of the snapshot, then the session is torn down and reported complete, and
// only then does the action run.
void OverlayWindowController::completeImmediateAction(const PendingSelection& request,
    const std::optional<PointImage>& preSnapshot, const std::optional<PointImage>& windowBaseImage)
{
    std::optional<PointImage> image = windowBaseImage;
    if (!image && preSnapshot) {
        image = preSnapshotImage(request.captureRect, request.screen, preSnapshot);
    }
    // Copied before teardown and the callback, so the switch below acts on the choice that was in
    // force when the selection finished.
    const PostCaptureAction action = postCaptureAction_;
    QPointer<OverlayWindowController> weak(this);
    tearDown();
    const auto onComplete = callbacks_.onComplete;
    if (onComplete) {
        onComplete(std::nullopt);
    }
    // Tested before the controller check because the toast needs nothing from the controller, so a
    // failure is reported even if the callback deleted it.
    if (!image || image->isNull()) {
        ToastWindow::show(Localizer::string(QStringLiteral("fullScreenScreenshotFailed")), nullptr, 1.5);
        return;
    }
    if (!weak) {
        return;
    }
    switch (action) {
    case PostCaptureAction::quickPin:
        if (services_.pins) {
            QScreen* screen = services_.pins->activeScreen();
            const QSizeF size = services_.pins->fittedSize(image->pointSize, screen);
            // The rectangle is y-up, so topLeft() gives its smallest y, which is the lower left
            // corner on screen. A selection at (100, 200) sized 300 x 150 passes (100, 200), not
            // (100, 350).
            services_.pins->makeWindow(*image, size, request.screenRect.topLeft(), true);
        }
        return;
    case PostCaptureAction::textRecognition:
        if (services_.recognitionPanel) {
            services_.recognitionPanel->presentTextRecognition(*image, request.screenRect, request.screen);
        }
        return;
    case PostCaptureAction::copyImageText:
        copyRecognizedTextToClipboard(*image, request.screenRect);
        return;
    case PostCaptureAction::screenshotTranslation:
        if (services_.recognitionPanel) {
            services_.recognitionPanel->presentScreenshotTranslation(*image, request.screenRect, request.screen);
        }
        return;
    case PostCaptureAction::edit:
    case PostCaptureAction::record:
        return;
    }
}

// Runs recognition in one background task and handles its outcome in a second, then returns at
// once. Neither closure captures the controller, so it may be gone before the text arrives.
void OverlayWindowController::copyRecognizedTextToClipboard(const PointImage& image, const QRectF& anchorRect)
{
    const QPointF anchor = anchorRect.center();
    ToastWindow::show(Localizer::string(QStringLiteral("copyImageTextCopying")), nullptr, std::nullopt, anchor, 60);
    if (!services_.recognizeText) {
        return;
    }
    // The work outlives the session; its result is applied on the main thread.
    const auto recognize = services_.recognizeText;
    // Held as a plain pointer until the result is delivered, so a supplied pasteboard has to
    // outlive the recognition. Null selects the general one when writing.
    Pasteboard* pasteboard = services_.pasteboard;
    auto task = BackgroundTask<QString>::start(
        [recognize, pixels = image.pixels](const CancellationToken& token) { return recognize(pixels, token); });
    BackgroundTask<bool>::start([task, anchor, pasteboard](const CancellationToken&) {
        std::optional<QString> text;
        QString failure;
        try {
            // Yields the text or rethrows what recognition threw. Doing this in the second task
            // keeps any wait off the main thread.
            text = task.value();
        } catch (const OCRProviderError& error) {
            // A service's own message may echo its address: fixed text only.
            failure = error.errorCase() == OCRProviderError::Case::service
                ? Localizer::string(QStringLiteral("ocrRequestFailed"))
                : error.errorDescription();
        } catch (const CancellationError&) {
            // Cancellation ends here without a result toast and without touching the pasteboard.
            return false;
        } catch (const std::exception&) {
            failure = Localizer::string(QStringLiteral("copyImageTextFailed"));
        }
        // A missing text means failure and shows the message; an empty one means recognition
        // worked but found nothing. In both cases the pasteboard keeps its present contents.
        MainRunLoopScheduler::perform([text, failure, anchor, pasteboard] {
            if (!text) {
                ToastWindow::show(failure, nullptr, std::nullopt, anchor, 2.5);
                return;
            }
            if (text->isEmpty()) {
                ToastWindow::show(
                    Localizer::string(QStringLiteral("copyImageTextNoText")), nullptr, std::nullopt, anchor, 1.5);
                return;
            }
            // Other programs' text: no marker, so the text history keeps it.
            (pasteboard ? *pasteboard : Pasteboard::general()).write({ { PasteboardType::plainText, text->toUtf8() } });
            ToastWindow::show(
                Localizer::string(QStringLiteral("copyImageTextCopied")), nullptr, std::nullopt, anchor, 1.5);
        });
        return true;
    });
}
