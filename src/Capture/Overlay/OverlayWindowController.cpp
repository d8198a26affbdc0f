/*
 * Runs one capture session from activate() to tear-down: it starts the snapshot grabs, the window
 * list and the overlay's presentation, and joins their results on the main thread.
 * beginOverlaySession() raises the generation, starts the work in a fixed order and presents at
 * once or after a blocking menu or dialog. Results come back through scheduled calls that compare
 * generations and then update the sets of pending displays, which hold back a waiting selection or
 * the focus claim. cancel(), a failed capture and the destructor all end in tearDown(), which does
 * its work once per session.
 */
#include "Capture/Overlay/OverlayWindowController.h"

#include "Capture/Overlay/CursorChipWindow.h"
#include "Capture/Overlay/OverlayPanel.h"
#include "Capture/Overlay/OverlayPanelPool.h"
#include "Capture/Overlay/OverlayScreens.h"
#include "Capture/Overlay/SelectionView.h"
#include "Capture/Screen/ScreenSnapshotProviding.h"
#include "UI/FloatingWindowStack.h"
#include "UI/ToastWindow.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Localizer.h"
#include "Utilities/MainRunLoopScheduler.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThreadPool>

#include <algorithm>

OverlayWindowController::OverlayWindowController(OverlaySessionServices services, Kind kind, Callbacks callbacks)
    : services_(std::move(services))
    , kind_(kind)
    , callbacks_(std::move(callbacks))
{
}

OverlayWindowController::OverlayWindowController(OverlaySessionServices services, PostCaptureAction action,
    std::optional<CaptureTriggerContext> triggerContext, Callbacks callbacks)
    : OverlayWindowController(std::move(services), Kind::plain, std::move(callbacks))
{
    // A delegating constructor cannot initialise members in its own list, so these are assigned
    // over the class defaults afterwards.
    postCaptureAction_ = action;
    triggerContext_ = std::move(triggerContext);
}

OverlayWindowController::OverlayWindowController(OverlaySessionServices services, PointImage presetImage,
    std::optional<PresetSource> presetSource, bool keepsEditorAcrossSpaces, Callbacks callbacks)
    : OverlayWindowController(std::move(services), Kind::preset, std::move(callbacks))
{
    presetImage_ = std::move(presetImage);
    presetSource_ = presetSource;
    keepsEditorAcrossSpaces_ = keepsEditorAcrossSpaces;
    // With these emptied, a session on an existing image reports neither a recording selection nor
    // a first frame, even when the owner passed both callbacks.
    callbacks_.onRecordingSelection = nullptr;
    callbacks_.onFirstFramePresented = nullptr;
}

OverlayWindowController::OverlayWindowController(
    OverlaySessionServices services, SuspendedEditDraft suspendedDraft, Callbacks callbacks)
    : OverlayWindowController(std::move(services), Kind::suspended, std::move(callbacks))
{
    // Read before the next line moves the draft away.
    keepsEditorAcrossSpaces_ = suspendedDraft.keepsEditorAcrossSpaces;
    suspendedDraft_ = std::move(suspendedDraft);
    callbacks_.onFirstFramePresented = nullptr;
}

OverlayWindowController::~OverlayWindowController()
{
    // Releasing a session does not end it for its owner, but nothing it
    // started may outlive it.
    if (editController_) {
        // tearDown() leaves the editor alone, so it has to be torn down here while the session's
        // panels still exist.
        editController_->tearDown();
        editController_.reset();
    }
    tearDown();
}

std::optional<quint32> OverlayWindowController::displayIDOf(const QScreen* screen) const
{
    return screen && services_.displayID ? services_.displayID(screen) : std::nullopt;
}

bool OverlayWindowController::isSelectionInteractive() const
{
    for (SelectionView* view : activeSelectionViews()) {
        if (view->selectionInteractionEnabled() && !view->selectionLocked()) {
            return true;
        }
    }
    return false;
}

std::vector<SelectionView*> OverlayWindowController::activeSelectionViews() const
{
    std::vector<SelectionView*> views;
    for (const auto& panel : windows_) {
        // The pool's panels are held by QPointer, so one deleted elsewhere reads as null; a panel
        // whose content is not a SelectionView is skipped too.
        if (panel) {
            if (auto* view = qobject_cast<SelectionView*>(panel->contentView())) {
                views.push_back(view);
            }
        }
    }
    return views;
}

void OverlayWindowController::activate()
{
    // tearDown() leaves this flag set, so a second activate() does nothing, even after the session
    // has ended.
    if (presentationScheduled_) {
        return;
    }
    presentationScheduled_ = true;
    ToastWindow::dismissForCaptureIfNeeded();
    beginOverlaySession();
}

void OverlayWindowController::screenParametersDidChange()
{
    // Before there is an editor, the panels and snapshots belong to the old display layout, so a
    // change cancels the session. With an editor open the user's work is kept and only its place
    // and the keyboard are seen to.
    if (presentationScheduled_ && !sessionEnded_ && !editController_) {
        cancel();
        return;
    }
    if (!editController_ || sessionEnded_ || !activeSelectionView_) {
        return;
    }
    // A moved editor takes the keyboard back itself.
    if (keepEditorOnADisplay()) {
        return;
    }
    // The panel of a display that went away may have held the keyboard.
    if (activeSelectionView_->window()->isVisible()) {
        takeKeyboardFocus(activeSelectionView_, FocusHold::throughRetries);
    }
}

void OverlayWindowController::cancel()
{
    // While the editor waits for a window's image, the first cancel ends only that wait; the
    // session and its editor stay, and a further cancel can end them.
    if (editController_ && editController_->isShowingWindowCaptureWait()) {
        editController_->cancelWindowCaptureWait();
        return;
    }
    if (sessionEnded_) {
        return;
    }
    if (editController_) {
        editController_->tearDown();
        retireEditor();
    }
    endWithoutResult();
}

std::vector<ScreenSnapshotTarget> OverlayWindowController::snapshotTargets() const
{
    return OverlayScreens::snapshotTargets(services_.displayID);
}

std::optional<QRectF> OverlayWindowController::displayBounds(quint32 displayID) const
{
    return OverlayScreens::displayBounds(displayID, services_.displayID);
}

void OverlayWindowController::beginOverlaySession()
{
    // Callbacks started below carry this number. If the session begins as generation 1, tearDown()
    // makes it 2, and a late result that still carries 1 is dropped.
    const int generation = ++presentationGeneration_;
    sessionEnded_ = false;
    screenSnapshots_.clear();
    selectionViewsByDisplayID_.clear();
    failedSnapshotDisplayIDs_.clear();
    snapshotCaptureFinished_ = false;
    pendingFocusSensitiveWindowEnumeration_ = false;
    windowEnumerationDeadline_.reset();
    pendingSelection_.reset();
    firstFrameReported_ = false;

    std::vector<ScreenSnapshotTarget> targets = snapshotTargets();
    expectedSnapshotDisplayIDs_.clear();
    for (const auto& target : targets) {
        expectedSnapshotDisplayIDs_.insert(target.displayID);
    }
    // This display decides when a deferred presentation may go ahead. Without an identified
    // display under the pointer the first target in Qt's order stands in; with no targets it stays
    // empty.
    firstFrameTargetDisplayID_ = displayIDUnderPointer(services_.displayID);
    if (!firstFrameTargetDisplayID_ && !targets.empty()) {
        firstFrameTargetDisplayID_ = targets.front().displayID;
    }
    // The display under the pointer is grabbed first: its panel shows first.
    std::stable_partition(targets.begin(), targets.end(),
        [this](const ScreenSnapshotTarget& target) { return target.displayID == firstFrameTargetDisplayID_; });

    PresentationBlocker blocker = PresentationBlocker::none;
    QWidget* blockingWindow = nullptr;
    // A modal dialog is looked for first, so an open popup counts only when there is no dialog.
    if (QWidget* modal = services_.modalWindow ? services_.modalWindow() : nullptr) {
        blocker = PresentationBlocker::applicationModal;
        blockingWindow = modal;
    } else if (QWidget* popup = services_.openPopup ? services_.openPopup() : nullptr) {
        blocker = PresentationBlocker::eventTracking;
        blockingWindow = popup;
    }
    blockingWindow_ = blockingWindow;
    // Only a plain still capture defers behind the blocker; for the other sessions this stays
    // none, and finishDeferredPresentationIfReady() does nothing.
    deferredPresentationBlocker_ = isPlainStillCapture() ? blocker : PresentationBlocker::none;

    // The grabs go first: what follows asks the display server too, and
    // their events are handled only once this returns.
    startSnapshotCapture(targets, generation);
    pendingFocusSensitiveSnapshotDisplayIDs_.clear();
    if (kind_ == Kind::plain && postCaptureAction_ != PostCaptureAction::record && services_.focusSensitiveDisplays) {
        pendingFocusSensitiveSnapshotDisplayIDs_ = services_.focusSensitiveDisplays(targets);
    }
    // Has to be set before startWindowEnumeration(), which reads it to decide whether the window
    // list needs a deadline.
    pendingFocusSensitiveForegroundClaim_ = !pendingFocusSensitiveSnapshotDisplayIDs_.empty();

    // The panels are leased while the grabs run, keyed by display identifier. tearDown() gives
    // back those still held in this map, so a session that ends before presenting returns its
    // leases.
    if (isPlainStillCapture() && services_.panelPool) {
        for (QScreen* screen : QGuiApplication::screens()) {
            if (const auto id = displayIDOf(screen)) {
                preparedOverlayPanels_[*id] = services_.panelPool->lease(screen);
            }
        }
    }

    startWindowEnumeration(generation);
    startBackdropCapture(targets, generation);

    // Without a blocker the overlay is presented within this call. A recording, preset or resumed
    // session closes the blocker first and presents from a scheduled call.
    if (blocker == PresentationBlocker::none) {
        presentOverlay(generation);
    } else if (!isPlainStillCapture()) {
        dismissPresentationBlockerIfActive(blocker);
        scheduleOverlayPresentation(generation);
    }
    // A plain still capture behind a blocker waits for its snapshots, so the
    // open menu or dialog is part of the frozen image.
}

void OverlayWindowController::startSnapshotCapture(const std::vector<ScreenSnapshotTarget>& targets, int generation)
{
    // Recordings, opened images and resumed edits take no snapshots here, so they get no snapshot
    // deadline either.
    if (!isPlainStillCapture() || generation != presentationGeneration_ || sessionEnded_
        || !services_.snapshotProvider) {
        return;
    }
    snapshotDeadline_ = std::make_unique<QTimer>();
    snapshotDeadline_->setSingleShot(true);
    // A coarse timer may fire 5 % early; the deadline is a promise to the user.
    snapshotDeadline_->setTimerType(Qt::PreciseTimer);
    QObject::connect(snapshotDeadline_.get(), &QTimer::timeout, this, [this, generation] {
        if (generation != presentationGeneration_ || sessionEnded_ || snapshotCaptureFinished_) {
            return;
        }
        if (snapshotCancellation_) {
            // A moved-from std::function has an unspecified value, hence the explicit null. The
            // member is emptied before the call, so that nothing reached from inside it can cancel
            // the same capture again.
            const auto cancelCapture = std::move(snapshotCancellation_);
            snapshotCancellation_ = nullptr;
            cancelCapture();
        }
        // A timeout takes the same path as a regular finish: snapshots that did arrive are used,
        // and a selection waiting for a display without one fails.
        handleSnapshotEvent(ScreenSnapshotEvent::makeFinished(), generation);
    });
    // The default of 8 seconds gives 8000 ms; the cast drops any fraction of a millisecond.
    snapshotDeadline_->start(static_cast<int>(snapshotTimeoutS * 1000));

    // The panels are not mapped yet; nothing of ours is in the grab.
    std::set<quint32> excluded;
    for (const auto& panel : windows_) {
        if (panel && panel->winId()) {
            excluded.insert(static_cast<quint32>(panel->winId()));
        }
    }
    QPointer<OverlayWindowController> weak(this);
    snapshotCancellation_
        = services_.snapshotProvider->capture(targets, excluded, [weak, generation](const ScreenSnapshotEvent& event) {
              // The event is copied into the scheduled call, and the weak pointer is tested only
              // there. The controller may be gone by then, and it is not touched on whatever
              // thread the provider reports from.
              MainRunLoopScheduler::perform([weak, generation, event] {
                  if (weak) {
                      weak->handleSnapshotEvent(event, generation);
                  }
              });
          });
}

void OverlayWindowController::startBackdropCapture(const std::vector<ScreenSnapshotTarget>& targets, int generation)
{
    if (isPlainStillCapture() || !services_.snapshotProvider || !services_.panelPool) {
        return;
    }
    // The pool's panels all decide alike; a fresh one tells how.
    OverlayPanel probe;
    // Translucent panels let the desktop show through, so only opaque ones need a backdrop to
    // paint.
    if (FloatingWindowStack::shared().isTranslucent(&probe)) {
        return;
    }
    for (const auto& target : targets) {
        // A resumed edit that brings its own picture does not wait for its display. The grab below
        // still covers that display, but handleBackdropEvent() ignores the image because the
        // identifier is not in the set.
        if (!suspendedDraft_ || !suspendedDraft_->preSnapshot || suspendedDraft_->screenDisplayID != target.displayID) {
            pendingBackdropDisplayIDs_.insert(target.displayID);
        }
    }
    QPointer<OverlayWindowController> weak(this);
    backdropCancellation_
        = services_.snapshotProvider->capture(targets, {}, [weak, generation](const ScreenSnapshotEvent& event) {
              MainRunLoopScheduler::perform([weak, generation, event] {
                  if (weak) {
                      weak->handleBackdropEvent(event, generation);
                  }
              });
          });
}

void OverlayWindowController::handleBackdropEvent(const ScreenSnapshotEvent& event, int generation)
{
    if (generation != presentationGeneration_ || sessionEnded_) {
        return;
    }
    if (event.kind == ScreenSnapshotEvent::Kind::finished) {
        backdropCancellation_ = nullptr;
        // Displays that never delivered an image are released here, so a panel does not wait for a
        // backdrop that will not come.
        pendingBackdropDisplayIDs_.clear();
    } else {
        // Paint only: the backdrop never becomes a capture's picture.
        const auto view = selectionViewsByDisplayID_.find(event.displayID);
        if (event.kind == ScreenSnapshotEvent::Kind::image && view != selectionViewsByDisplayID_.end() && view->second
            && pendingBackdropDisplayIDs_.count(event.displayID)) {
            view->second->setBackgroundSnapshot(event.image, QSizeF(view->second->size()));
        }
        // Erased for a failure as well as for an image. A second image for the same display then
        // finds no entry and is not painted.
        pendingBackdropDisplayIDs_.erase(event.displayID);
    }
    revealPanelsWithSnapshots();
}

void OverlayWindowController::startWindowEnumeration(int generation)
{
    if (kind_ != Kind::plain || QGuiApplication::screens().isEmpty() || !services_.windowSnapshotLoader) {
        return;
    }
    const QSizeF primary = QGuiApplication::screens().first()->geometry().size();
    // In square points, so a primary screen of 1920 by 1080 gives 2073600 whatever its pixel
    // ratio.
    const double primaryScreenArea = primary.width() * primary.height();
    // The focus claim waits for the window list, because taking the focus could change what is on
    // screen. The deadline keeps a slow enumeration from holding the claim back for good.
    if (pendingFocusSensitiveForegroundClaim_) {
        pendingFocusSensitiveWindowEnumeration_ = true;
        windowEnumerationDeadline_ = std::make_unique<QTimer>();
        windowEnumerationDeadline_->setSingleShot(true);
        windowEnumerationDeadline_->setTimerType(Qt::PreciseTimer);
        QObject::connect(windowEnumerationDeadline_.get(), &QTimer::timeout, this, [this, generation] {
            if (generation != presentationGeneration_ || sessionEnded_ || !pendingFocusSensitiveWindowEnumeration_) {
                return;
            }
            // Only the waiting ends here, not the enumeration: a list that arrives later in the
            // same session is still applied for hovering.
            pendingFocusSensitiveWindowEnumeration_ = false;
            windowEnumerationDeadline_.reset();
            claimForegroundAfterFocusSensitiveSnapshotIfNeeded();
        });
        windowEnumerationDeadline_->start(static_cast<int>(snapshotTimeoutS * 1000));
    }
    QPointer<OverlayWindowController> weak(this);
    // The worker gets its own copy of the loader, so it reads nothing from the controller, which
    // may be destroyed while the enumeration runs.
    const auto loader = services_.windowSnapshotLoader;
    QThreadPool::globalInstance()->start([weak, generation, loader, primaryScreenArea] {
        // The shared pointer lets the result travel in a copyable lambda without copying the
        // window list.
        auto result = std::make_shared<WindowDetector::SnapshotResult>(loader(primaryScreenArea));
        MainRunLoopScheduler::perform([weak, generation, result] {
            if (!weak || generation != weak->presentationGeneration_ || weak->sessionEnded_) {
                return;
            }
            // On an error the detector keeps what it had, but the code below still runs, so a
            // failed enumeration does not block the focus claim.
            if (!result->error) {
                weak->windowDetector_.apply(std::move(result->windows));
                // The pointer may have been resting on a window before the list arrived, so each
                // view looks again without waiting for a mouse move.
                for (const auto& [id, view] : weak->selectionViewsByDisplayID_) {
                    if (view) {
                        view->refreshHoverAtCurrentMouseLocation();
                    }
                }
            }
            weak->pendingFocusSensitiveWindowEnumeration_ = false;
            weak->windowEnumerationDeadline_.reset();
            weak->claimForegroundAfterFocusSensitiveSnapshotIfNeeded();
        });
    });
}

void OverlayWindowController::handleSnapshotEvent(const ScreenSnapshotEvent& event, int generation)
{
    // Once finished, by the provider or by the deadline, the set of snapshots is closed: later
    // images and a second finish are ignored.
    if (generation != presentationGeneration_ || sessionEnded_ || snapshotCaptureFinished_) {
        return;
    }
    switch (event.kind) {
    case ScreenSnapshotEvent::Kind::image: {
        const auto bounds = displayBounds(event.displayID);
        // A display that has gone away no longer has bounds; its image then counts one pixel as
        // one point.
        const QSizeF pointSize = bounds ? bounds->size() : QSizeF(event.image.size());
        screenSnapshots_[event.displayID] = PointImage(event.image, pointSize);
        if (magnifierLensPanel_) {
            refreshMagnifierLensPanelContent();
        }
        // There may be no view yet when the image arrives; the snapshot stays in screenSnapshots_
        // either way.
        if (const auto view = selectionViewsByDisplayID_.find(event.displayID);
            view != selectionViewsByDisplayID_.end() && view->second) {
            view->second->setBackgroundSnapshot(event.image, QSizeF(view->second->size()));
        }
        revealPanelsWithSnapshots();
        // Has to come before the resume, which returns early while any focus-sensitive display is
        // still pending.
        focusSensitiveSnapshotResolved(event.displayID);
        resumePendingSelectionIfReady(event.displayID);
        finishDeferredPresentationIfReady(event.displayID, generation, false);
        return;
    }
    case ScreenSnapshotEvent::Kind::failure:
        failedSnapshotDisplayIDs_.insert(event.displayID);
        // Only a failure on the display the user selected on ends the session; a failure elsewhere
        // just stops the waiting for that display.
        if (pendingSelection_ && pendingSelection_->displayID == event.displayID) {
            finishSelectionCaptureFailure();
            return;
        }
        revealPanelsWithSnapshots();
        focusSensitiveSnapshotResolved(event.displayID);
        finishDeferredPresentationIfReady(event.displayID, generation, false);
        return;
    case ScreenSnapshotEvent::Kind::finished:
        snapshotDeadline_.reset();
        snapshotCancellation_ = nullptr;
        snapshotCaptureFinished_ = true;
        // Emptied before the resume below, which would otherwise refuse a selection whose own
        // snapshot is already there because another display never reported.
        pendingFocusSensitiveSnapshotDisplayIDs_.clear();
        if (pendingSelection_) {
            resumePendingSelectionIfReady(pendingSelection_->displayID);
        }
        // Still pending after the resume means that no snapshot exists for the selected display
        // and none will come.
        if (pendingSelection_ && !screenSnapshots_.count(pendingSelection_->displayID)) {
            finishSelectionCaptureFailure();
            return;
        }
        revealPanelsWithSnapshots();
        // Forced, so the overlay appears even when the first-frame display delivered neither an
        // image nor a failure.
        finishDeferredPresentationIfReady(std::nullopt, generation, true);
        claimForegroundAfterFocusSensitiveSnapshotIfNeeded();
        return;
    }
}

void OverlayWindowController::resumePendingSelectionIfReady(quint32 displayID)
{
    if (!pendingFocusSensitiveSnapshotDisplayIDs_.empty() || !pendingSelection_
        || pendingSelection_->displayID != displayID || !screenSnapshots_.count(displayID)) {
        return;
    }
    // Copied because the reset on the next line destroys the original; clearing it also keeps a
    // later event from completing the same selection twice.
    const PendingSelection request = *pendingSelection_;
    pendingSelection_.reset();
    if (request.selectionView) {
        request.selectionView->setSelectionInteractionEnabled(true);
    }
    // Enabling the view runs code outside this method, so the session is checked again before the
    // selection goes on.
    if (sessionEnded_) {
        return;
    }
    // A copy rather than a reference: tearDown() clears screenSnapshots_, and the steps below may
    // end the session while they still use the picture.
    const PointImage snapshot = screenSnapshots_.at(displayID);
    if (const auto windowID = directWindowCaptureID(request, snapshot)) {
        startWindowCapture(*windowID, request, snapshot);
    } else {
        finishInitialSelection(request, snapshot, std::nullopt);
    }
}

void OverlayWindowController::finishDeferredPresentationIfReady(
    std::optional<quint32> displayID, int generation, bool force)
{
    if (deferredPresentationBlocker_ == PresentationBlocker::none || generation != presentationGeneration_
        || sessionEnded_) {
        return;
    }
    // Unless forced, only the first-frame display releases the overlay. With target 2, a result
    // for display 1 changes nothing, while an image or a failure for display 2 lets it through.
    if (!force && firstFrameTargetDisplayID_ && (!displayID || *displayID != *firstFrameTargetDisplayID_)) {
        return;
    }
    const PresentationBlocker blocker = deferredPresentationBlocker_;
    // Cleared before anything is closed, so later snapshot events cannot present the overlay a
    // second time.
    deferredPresentationBlocker_ = PresentationBlocker::none;
    dismissPresentationBlockerIfActive(blocker);
    scheduleOverlayPresentation(generation);
}

void OverlayWindowController::scheduleOverlayPresentation(int generation)
{
    QPointer<OverlayWindowController> weak(this);
    MainRunLoopScheduler::performInDefaultMode([weak, generation] {
        // The session can end between scheduling and running, so the generation is compared again
        // here.
        if (weak && generation == weak->presentationGeneration_ && !weak->sessionEnded_) {
            weak->presentOverlay(generation);
        }
    });
}

void OverlayWindowController::dismissPresentationBlockerIfActive(PresentationBlocker blocker)
{
    // Our own menu or dialog is closed directly; no key press is faked.
    QWidget* window = blockingWindow_.data();
    blockingWindow_ = nullptr;
    if (!window || !services_.closeWindow) {
        return;
    }
    switch (blocker) {
    case PresentationBlocker::applicationModal:
        // The dialog is asked for again, and closed only if it is still the one noted at the
        // start. One opened since then is left alone.
        if (services_.modalWindow && services_.modalWindow() == window) {
            services_.closeWindow(window);
        }
        return;
    case PresentationBlocker::eventTracking:
        if (services_.openPopup && services_.openPopup() == window) {
            services_.closeWindow(window);
        }
        return;
    case PresentationBlocker::none:
        return;
    }
}

void OverlayWindowController::endWithoutResult()
{
    // Comes before the callbacks, so the owner finds the session already ended, and a cancel()
    // from inside one of them returns at once.
    tearDown();
    // The owner may release the session from inside its callbacks.
    const auto onComplete = callbacks_.onComplete;
    const auto focusReturn = callbacks_.onRequestFocusReturn;
    if (onComplete) {
        onComplete(std::nullopt);
    }
    if (focusReturn) {
        focusReturn();
    }
}

void OverlayWindowController::finishSelectionCaptureFailure()
{
    if (sessionEnded_) {
        return;
    }
    endWithoutResult();
    // Shown last because tearDown() dismisses toasts. It uses no member, as the owner may have
    // destroyed the controller during the callbacks.
    ToastWindow::show(Localizer::string(QStringLiteral("fullScreenScreenshotFailed")), nullptr, 1.5);
}

void OverlayWindowController::tearDown()
{
    if (sessionEnded_) {
        return;
    }
    // Set before anything is released, so a nested call from one of the cancellations below
    // returns immediately.
    sessionEnded_ = true;
    // Calls already scheduled on the main loop cannot be withdrawn; the new number makes them drop
    // their results.
    ++presentationGeneration_;
    if (snapshotCancellation_) {
        const auto cancelCapture = std::move(snapshotCancellation_);
        snapshotCancellation_ = nullptr;
        cancelCapture();
    }
    snapshotDeadline_.reset();
    windowEnumerationDeadline_.reset();
    focusReturn_.stop();
    if (backdropCancellation_) {
        const auto cancelBackdrop = std::move(backdropCancellation_);
        backdropCancellation_ = nullptr;
        cancelBackdrop();
    }
    pendingBackdropDisplayIDs_.clear();

    // Emptying the optional after the cancel leaves no task behind that a later step could take
    // for a running one.
    if (windowCaptureTask_) {
        windowCaptureTask_->cancel();
        windowCaptureTask_.reset();
    }
    if (windowPrefetchTask_) {
        windowPrefetchTask_->cancel();
        windowPrefetchTask_.reset();
    }
    prefetchedWindow_.reset();
    pendingWindowCapture_.reset();
    pendingSelection_.reset();

    ToastWindow::dismissForCaptureIfNeeded();
    if (cursorWasPushed_ && !cursorPopped_) {
        cursorPopped_ = true;
    }
    cursorWasPushed_ = false;

    if (chipWindow_) {
        chipWindow_->dismiss();
        chipWindow_->deleteLater();
        chipWindow_ = nullptr;
    }
    dismissMagnifierLensPanel();
    magnifierLensPanelFormat_ = MagnifierLensPanelWindow::Format::hex;

    globalInputMonitor_.reset();
    // The filter sits on the whole application, so it is removed only if this session installed
    // it.
    if (localMonitorsInstalled_) {
        qApp->removeEventFilter(this);
        localMonitorsInstalled_ = false;
    }

    // Stopped while the panels are still the session's own, so a recycled panel does not go back
    // to the pool with this capture's picture behind it.
    for (auto& [panel, stop] : snapshotBackgrounds_) {
        stop();
    }
    snapshotBackgrounds_.clear();
    for (const auto& panel : windows_) {
        if (!panel) {
            continue;
        }
        if (auto* view = qobject_cast<SelectionView*>(panel->contentView())) {
            // A recycled panel can outlive the session with its view, so the view must neither
            // report a frame to this controller nor keep it as its delegate.
            view->cancelFirstFramePresentationTracking();
            view->setDelegate(nullptr);
        }
        if (services_.panelPool) {
            services_.panelPool->recycle(panel);
        }
    }
    windows_.clear();
    for (auto& [id, panel] : preparedOverlayPanels_) {
        // A panel deleted since it was leased reads as null and is not handed back.
        if (panel && services_.panelPool) {
            services_.panelPool->recycle(panel);
        }
    }
    preparedOverlayPanels_.clear();

    // Session data goes, but services_ and callbacks_ stay: endWithoutResult() reads the callbacks
    // after this method returns.
    screenSnapshots_.clear();
    selectionViewsByDisplayID_.clear();
    expectedSnapshotDisplayIDs_.clear();
    failedSnapshotDisplayIDs_.clear();
    snapshotCaptureFinished_ = false;
    pendingFocusSensitiveForegroundClaim_ = false;
    pendingFocusSensitiveWindowEnumeration_ = false;
    pendingFocusSensitiveSnapshotDisplayIDs_.clear();
    deferredPresentationBlocker_ = PresentationBlocker::none;
    firstFrameTargetDisplayID_.reset();

    activeSelectionView_ = nullptr;
    activeScreen_ = nullptr;
    activeEditorContext_.reset();
    currentEditHistoryDraft_.reset();
    historyEditorDrafts_.clear();
    historyEntries_.clear();
    historyEntryIndex_.reset();
}
