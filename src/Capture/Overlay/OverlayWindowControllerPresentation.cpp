/*
 * Puts a panel on each display that can get one, reveals it when its display is ready, and then
 * starts what has to wait for all of them: a fixed selection, the chip or the loupe.
 * presentOverlay builds the panels and leaves the follow-up in pending fields.
 * revealPanelsWithSnapshots can be called again and again; it passes over panels already revealed
 * and clears each pending field before acting on it. Keyboard focus has its own wait, for the
 * focus-sensitive snapshots and the window enumeration, and is claimed again on a reveal if no
 * panel was visible before.
 */
#include "Capture/Overlay/OverlayWindowController.h"

#include "Capture/Overlay/CursorChipWindow.h"
#include "Capture/Overlay/OverlayPanel.h"
#include "Capture/Overlay/OverlayPanelPool.h"
#include "Capture/Overlay/OverlayScreens.h"
#include "Capture/Overlay/SelectionView.h"
#include "UI/FloatingWindowStack.h"
#include "UI/YUpGeometry.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

void OverlayWindowController::presentOverlay(int generation)
{
    // Panels that already exist mean the overlay is up, so a second call changes nothing.
    if (!windows_.empty()) {
        return;
    }
    screenFramesByDisplayID_.clear();
    for (QScreen* screen : QGuiApplication::screens()) {
        if (const auto id = displayIDOf(screen)) {
            screenFramesByDisplayID_[*id] = YUpGeometry::screenFrame(screen);
        }
    }
    // Only the actions that let the user cycle the ratio get the stored one; the others start with
    // a free selection.
    const std::optional<double> ratio = kind_ == Kind::plain
            && (postCaptureAction_ == PostCaptureAction::edit || postCaptureAction_ == PostCaptureAction::record)
        ? persistedSelectionAspectRatio()
        : std::nullopt;
    QScreen* draftScreen = suspendedDraft_ ? screenForSuspendedDraft(*suspendedDraft_, services_.displayID) : nullptr;

    for (QScreen* screen : QGuiApplication::screens()) {
        const std::optional<quint32> id = displayIDOf(screen);
        OverlayPanel* panel = nullptr;
        if (id) {
            // A prepared panel is taken out of the map, so it is handed out once. If the panel has
            // gone in the meantime, its entry holds null and the pool is asked instead.
            if (const auto prepared = preparedOverlayPanels_.find(*id); prepared != preparedOverlayPanels_.end()) {
                panel = prepared->second.data();
                preparedOverlayPanels_.erase(prepared);
            }
        }
        if (!panel && services_.panelPool) {
            panel = services_.panelPool->lease(screen);
        }
        if (!panel) {
            continue;
        }
        // Read before the view is attached and handed back with the first frame, so the panel can
        // judge whether that frame belongs to this presentation.
        const quint64 token = panel->surfacePresentationToken();
        panel->applyInteractiveAppearance();

        auto* view = new SelectionView();
        // While a focus-sensitive claim is pending, the view must not activate the application by
        // itself; claimSelectionForeground lifts this later.
        view->setMayActivateAppForCursor(!pendingFocusSensitiveForegroundClaim_);
        view->setDelegate(this);
        view->setWindowDetector(&windowDetector_);
        view->setAspectRatio(ratio);
        QPointer<OverlayWindowController> weak(this);
        QPointer<OverlayPanel> weakPanel(panel);
        QPointer<QScreen> weakScreen(screen);
        view->onFirstFramePresented = [weak, weakPanel, weakScreen, token, generation, id] {
            if (weak && weakPanel && weakScreen && weakPanel->markSurfacePresented(weakScreen, token)) {
                weak->recordFirstFrame(generation, id);
            }
        };
        // On the draft's own display its earlier picture wins over a new snapshot. A null
        // draftScreen equals no screen in the loop, so suspendedDraft_ is read only when it is
        // set.
        if (draftScreen == screen && suspendedDraft_->preSnapshot) {
            view->setBackgroundSnapshot(suspendedDraft_->preSnapshot->pixels, QSizeF(screen->geometry().size()));
        } else if (id && screenSnapshots_.count(*id)) {
            // The size is that of the display in device-independent units: a snapshot of 3840 by
            // 2160 pixels at scale 2 is laid out over 1920 by 1080.
            view->setBackgroundSnapshot(screenSnapshots_.at(*id).pixels, QSizeF(screen->geometry().size()));
        }
        panel->setContentView(view);
        // Focus given to the panel is passed to the view, which is where the keys are wanted.
        panel->setFocusProxy(view);
        view->setFocusPolicy(Qt::StrongFocus);
        if (id) {
            selectionViewsByDisplayID_[*id] = view;
        }
        windows_.push_back(panel);
    }

    // Pointer feedback comes once every panel is on screen.
    pendingPointerFeedback_ = PointerFeedback::none;
    if (kind_ == Kind::plain) {
        switch (postCaptureAction_) {
        case PostCaptureAction::edit:
        case PostCaptureAction::quickPin:
            pendingPointerFeedback_ = PointerFeedback::loupe;
            break;
        case PostCaptureAction::textRecognition:
        case PostCaptureAction::copyImageText:
        case PostCaptureAction::screenshotTranslation:
            pendingPointerFeedback_ = PointerFeedback::chip;
            pendingChipText_ = cursorChipText(postCaptureAction_);
            break;
        case PostCaptureAction::record:
            pendingPointerFeedback_ = PointerFeedback::chip;
            pendingChipText_ = aspectRatioCursorChipText(PostCaptureAction::record, persistedSelectionAspectRatio());
            break;
        }
    }

    // The local monitors: every event of our windows passes here first.
    if (!localMonitorsInstalled_) {
        qApp->installEventFilter(this);
        localMonitorsInstalled_ = true;
    }
    if (services_.inputMonitor && !globalInputMonitor_) {
        QPointer<OverlayWindowController> weak(this);
        globalInputMonitor_ = services_.inputMonitor->addMonitor([weak](const GlobalInputMonitor::Event& event) {
            if (weak) {
                weak->handleGlobalInput(event);
            }
        });
    }

    revealPanelsWithSnapshots();

    if (kind_ == Kind::plain) {
        cursorWasPushed_ = true;
        cursorPopped_ = false;
        // The claim is put off only while something is still outstanding; with nothing left to
        // wait for, no later event would come to trigger it.
        const bool waitsForFocusSensitive = pendingFocusSensitiveForegroundClaim_
            && (!pendingFocusSensitiveSnapshotDisplayIDs_.empty() || pendingFocusSensitiveWindowEnumeration_);
        if (!waitsForFocusSensitive) {
            claimSelectionForeground();
        }
    } else {
        cursorPopped_ = true;
        // Its toast must not be in a backdrop still being grabbed.
        pendingFixedSelection_ = true;
        // The pass above ran before the fixed selection was marked as pending. This one skips the
        // panels already shown and enters the selection if none is left hidden; otherwise a later
        // reveal does it.
        revealPanelsWithSnapshots();
    }
}

bool OverlayWindowController::panelMayShow(OverlayPanel* panel) const
{
    // X11 cannot leave a window out of a grab: a panel of a plain still
    // capture maps only once its display's snapshot is taken (or given up).
    for (const auto& [id, view] : selectionViewsByDisplayID_) {
        if (view && view->window() == panel) {
            // A pending backdrop holds the panel back in every kind of session, so this test comes
            // before the one that lets other kinds through.
            if (pendingBackdropDisplayIDs_.count(id)) {
                return false;
            }
            if (!isPlainStillCapture() || snapshotCaptureFinished_) {
                return true;
            }
            // A failed snapshot counts as settled too, otherwise one failure would keep that
            // display's panel hidden and hold up everything that waits for all panels.
            return screenSnapshots_.count(id) != 0 || failedSnapshotDisplayIDs_.count(id) != 0;
        }
    }
    return true;
}

void OverlayWindowController::revealPanelsWithSnapshots()
{
    if (windows_.empty() || sessionEnded_) {
        return;
    }
    bool allShown = true;
    bool showedAny = false;
    std::vector<QPointer<SelectionView>> drawnByServer;
    for (const auto& panel : windows_) {
        if (!panel || revealedPanels_.count(panel.data())) {
            continue;
        }
        if (panelMayShow(panel)) {
            // Marked before the calls below, so a reveal entered again from within them passes
            // over this panel.
            revealedPanels_.insert(panel.data());
            // The picture has to be in place before the panel is raised, since it is drawn as the
            // panel maps.
            if (SelectionView* view = showSnapshotUnderPanel(panel)) {
                drawnByServer.emplace_back(view);
            }
            FloatingWindowStack::shared().orderFront(panel);
            showedAny = true;
        } else {
            // A panel still warming up goes away until its display is frozen.
            if (panel->isVisible()) {
                FloatingWindowStack::shared().orderOut(panel);
            }
            allShown = false;
        }
    }
    // The server draws these panels' snapshots as they map: their first
    // frames are on screen once it has handled the maps.
    for (const auto& view : drawnByServer) {
        // Tested anew for each view because a call here can end the session or remove a view.
        if (view && !sessionEnded_) {
            view->firstFrameShownByServer();
        }
    }
    if (sessionEnded_) {
        return;
    }
    if (showedAny && pendingFocusClaim_) {
        claimSelectionKeyboardFocus();
    }
    if (!allShown) {
        return;
    }
    if (pendingFixedSelection_) {
        // Cleared before entering, so a nested reveal does not enter the selection twice.
        pendingFixedSelection_ = false;
        if (kind_ == Kind::preset) {
            enterPresetSelection();
        } else {
            enterSuspendedSelection();
        }
    }
    if (pendingPointerFeedback_ == PointerFeedback::none) {
        return;
    }
    // Chip and loupe come after every panel, so no grab sees them.
    const PointerFeedback feedback = pendingPointerFeedback_;
    pendingPointerFeedback_ = PointerFeedback::none;
    if (feedback == PointerFeedback::loupe) {
        setupMagnifierLensPanel();
    } else {
        showChip(pendingChipText_);
    }
}

// Returns the view only if the service took the picture. With null the caller does not report a
// first frame for this panel, and that is left to the view.
SelectionView* OverlayWindowController::showSnapshotUnderPanel(OverlayPanel* panel)
{
    if (!isPlainStillCapture() || !services_.showSnapshotUnderPanel) {
        return nullptr;
    }
    for (const auto& [id, view] : selectionViewsByDisplayID_) {
        if (!view || view->window() != panel) {
            continue;
        }
        const auto snapshot = screenSnapshots_.find(id);
        if (snapshot == screenSnapshots_.end()) {
            return nullptr;
        }
        if (auto stop = services_.showSnapshotUnderPanel(panel, snapshot->second.pixels)) {
            // Kept under the panel's key, so what the service returned outlives this call.
            snapshotBackgrounds_[panel] = std::move(stop);
            return view;
        }
        return nullptr;
    }
    return nullptr;
}

void OverlayWindowController::showChip(const QString& text)
{
    if (chipWindow_) {
        chipWindow_->updateText(text);
        return;
    }
    chipWindow_ = new CursorChipWindow(text);
    chipWindow_->show();
}

void OverlayWindowController::recordFirstFrame(int generation, std::optional<quint32> displayID)
{
    if (generation != presentationGeneration_ || sessionEnded_ || firstFrameReported_) {
        return;
    }
    // With a target display set, frames from others are ignored: for target 7, a frame from
    // display 3 does not count. Without a target, the first frame to arrive is the one reported.
    if (firstFrameTargetDisplayID_ && (!displayID || *displayID != *firstFrameTargetDisplayID_)) {
        return;
    }
    // Set before the callback, so a frame that arrives during it is not reported as well.
    firstFrameReported_ = true;
    if (callbacks_.onFirstFramePresented) {
        // Called through a copy, because the callback may replace callbacks_ or end the session
        // while it is running.
        const auto onFirstFrame = callbacks_.onFirstFramePresented;
        onFirstFrame();
    }
}

void OverlayWindowController::claimSelectionForeground()
{
    pendingFocusSensitiveForegroundClaim_ = false;
    pendingFocusSensitiveSnapshotDisplayIDs_.clear();
    for (SelectionView* view : activeSelectionViews()) {
        view->setMayActivateAppForCursor(true);
    }
    // Set before the attempt; if no panel is visible yet it stays set, and the next reveal tries
    // again.
    pendingFocusClaim_ = true;
    claimSelectionKeyboardFocus();
    refreshSelectionCursor();
}

void OverlayWindowController::claimSelectionKeyboardFocus()
{
    SelectionView* view = nullptr;
    if (firstFrameTargetDisplayID_) {
        if (const auto found = selectionViewsByDisplayID_.find(*firstFrameTargetDisplayID_);
            found != selectionViewsByDisplayID_.end()) {
            view = found->second.data();
        }
    }
    // The target display is preferred, but a panel that is still hidden cannot take the keyboard,
    // so the first visible one stands in.
    if (!view || !view->window()->isVisible()) {
        for (SelectionView* candidate : activeSelectionViews()) {
            if (candidate->window()->isVisible()) {
                view = candidate;
                break;
            }
        }
    }
    if (!view || !view->window()->isVisible()) {
        // Asked again when a panel is revealed.
        return;
    }
    pendingFocusClaim_ = false;
    takeKeyboardFocus(view);
}

void OverlayWindowController::takeKeyboardFocus(SelectionView* view, FocusHold hold)
{
    // Another program may hold a keyboard grab for a moment (a menu that is
    // closing); after a display change the window manager may move the
    // focus once more as it settles.
    focusReturn_.start(view,
        hold == FocusHold::throughRetries ? KeyboardFocusReturn::Hold::whileSettling
                                          : KeyboardFocusReturn::Hold::untilTaken);
}

void OverlayWindowController::refreshSelectionCursor()
{
    for (SelectionView* view : activeSelectionViews()) {
        view->refreshCursorRects();
    }
}

void OverlayWindowController::focusSensitiveSnapshotResolved(quint32 displayID)
{
    // Only the display that empties the set goes further. With 1 and 2 waiting, resolving 1
    // returns here and resolving 2 continues; a repeated 2 erases nothing and returns.
    if (!pendingFocusSensitiveSnapshotDisplayIDs_.erase(displayID)
        || !pendingFocusSensitiveSnapshotDisplayIDs_.empty()) {
        return;
    }
    // Goes before the claim, which looks at pendingSelection_ and editController_, and resuming
    // can change both.
    if (pendingSelection_) {
        resumePendingSelectionIfReady(pendingSelection_->displayID);
    }
    claimForegroundAfterFocusSensitiveSnapshotIfNeeded();
}

void OverlayWindowController::claimForegroundAfterFocusSensitiveSnapshotIfNeeded()
{
    if (!pendingFocusSensitiveForegroundClaim_) {
        return;
    }
    if (!pendingFocusSensitiveSnapshotDisplayIDs_.empty() || pendingFocusSensitiveWindowEnumeration_
        || windows_.empty()) {
        return;
    }
    // Dropped even when the test below fails, so a claim overtaken by an editor or a pending
    // selection is given up and does not take the focus later.
    pendingFocusSensitiveForegroundClaim_ = false;
    if (!sessionEnded_ && !editController_ && !pendingSelection_ && cursorWasPushed_ && !cursorPopped_) {
        claimSelectionForeground();
    }
}

std::optional<quint32> OverlayWindowController::displayIDUnderPointer(
    const std::function<std::optional<quint32>(const QScreen*)>& displayID)
{
    QScreen* screen = screenForMouseLocation();
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen && !QGuiApplication::screens().isEmpty()) {
        screen = QGuiApplication::screens().first();
    }
    // Falls back from the pointer's screen to the primary one and then to the first. The result is
    // empty with no screen at all or with an empty displayID function, which would throw if
    // called.
    return screen && displayID ? displayID(screen) : std::nullopt;
}

QScreen* OverlayWindowController::screenForMouseLocation()
{
    return OverlayScreens::screenUnderPointer();
}
