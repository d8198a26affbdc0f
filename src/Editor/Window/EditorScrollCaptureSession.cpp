/*
 * Drives a scrolling capture as a chain of states held in three flags: capturing, finalizing,
 * cropping. startScrollCapture() prepares the overlay and starts the capturer, whose callback
 * hands over to the automatic or the manual driver; every ending of a running capture goes through
 * stopScrollCapture(), which has the frames stitched, and finishScrollCapture() then restores the
 * overlay and enters the crop or reports the failure. Callbacks may arrive late, so they check
 * that the session is alive and still concerns the same capturer or session ID. tearDown() drops
 * everything from any state without a result.
 */
#include "Editor/Window/EditorScrollCaptureSession.h"

#include "Capture/Overlay/SelectionView.h"
#include "Editor/Window/ClosureMenuItem.h"
#include "Editor/Window/EditWindowController.h"
#include "Editor/Window/ToolButton.h"
#include "Platform/KeyboardGrab.h"
#include "ScrollCapture/Drivers/AutoScroller.h"
#include "ScrollCapture/Drivers/ManualScrollDriver.h"
#include "ScrollCapture/Drivers/ScreenAreaGrabSource.h"
#include "ScrollCapture/Drivers/ScrollCapturer.h"
#include "ScrollCapture/Window/ScrollCaptureHintWindow.h"
#include "ScrollCapture/Window/ScrollCaptureServices.h"
#include "ScrollCapture/Window/ScrollControlPanel.h"
#include "ScrollCapture/Window/ScrollCropView.h"
#include "ScrollCapture/Window/ScrollPreviewWindow.h"
#include "UI/OutsideAreaPlacement.h"
#include "UI/ToastWindow.h"
#include "UI/X11/X11WindowHints.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Localizer.h"

#include <QMenu>
#include <QScreen>
#include <QWindow>

// The editor is held by reference and must outlive the session. The services may be null:
// isAvailable() is then false, which is why startScrollCapture() can use them without a check of
// its own.
EditorScrollCaptureSession::EditorScrollCaptureSession(
    EditWindowController& editor, std::shared_ptr<const ScrollCaptureServices> services)
    : editor_(editor)
    , services_(std::move(services))
{
}

EditorScrollCaptureSession::~EditorScrollCaptureSession()
{
    tearDown();
}

bool EditorScrollCaptureSession::accessibilityGranted() const
{
    // A missing service or an unset callback counts as not granted, which rules out automatic
    // scrolling but not manual.
    return services_ && services_->accessibilityGranted && services_->accessibilityGranted();
}

bool EditorScrollCaptureSession::isAvailable() const
{
    const bool hasLongImage = editor_.canvas_ != nullptr && editor_.canvas_->hasPreviewImage();
    return services_ != nullptr && !editor_.overrideBaseImage_ && static_cast<bool>(editor_.setup_.onRecordingSelection)
        && !editor_.isWindowCapture_ && !isScrollCaptureFinalizing_ && !hasLongImage;
}

bool EditorScrollCaptureSession::holdsKeyboard() const
{
    return keyboardGrab_ != nullptr && keyboardGrab_->isHeld();
}

void EditorScrollCaptureSession::toggleScrollCapture()
{
    // The floating control ends a capture through here as well. While the frames are being
    // stitched isAvailable() is false, so another press neither stops twice nor opens the menu.
    if (!isAvailable()) {
        return;
    }
    if (isScrollCapturing_) {
        stopScrollCapture(false);
    } else {
        showScrollCaptureModeMenu();
    }
}

void EditorScrollCaptureSession::showScrollCaptureModeMenu()
{
    if (editor_.canvas_ != nullptr) {
        editor_.canvas_->commitActiveTextEditing();
    }
    // A menu still open from an earlier call is removed first. The new one deletes itself on
    // closing, which also empties the QPointer.
    delete modeMenu_.data();
    auto* menu = new QMenu(editor_.host());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(QStringLiteral("vistel.editor.scrollCaptureMenu"));
    QPointer<EditorScrollCaptureSession> self(this);
    const auto choose = [self](Mode mode) {
        // The queued call has the session as its context, so Qt drops it if the session is
        // destroyed before the event loop gets to it.
        return [self, mode] {
            // After the menu has closed.
            QMetaObject::invokeMethod(
                self.data(),
                [self, mode] {
                    if (self) {
                        self->startScrollCapture(mode);
                    }
                },
                Qt::QueuedConnection);
        };
    };
    menu->addAction(new ClosureMenuItem(
        Localizer::string(QStringLiteral("scrollCaptureAutoScroll")), QString(), choose(Mode::automatic), menu));
    menu->addAction(new ClosureMenuItem(
        Localizer::string(QStringLiteral("scrollCaptureManualScroll")), QString(), choose(Mode::manual), menu));
    modeMenu_ = menu;
    editor_.popUpToolbarMenu(menu, ToolbarItemID::scrollCapture);
}

void EditorScrollCaptureSession::clearDrawingTools()
{
    // The editor and the canvas each keep their own active tool, so both are reset along with the
    // marks in the strips.
    editor_.activeTool_ = EditTool::none;
    if (editor_.canvas_ != nullptr) {
        editor_.canvas_->setActiveTool(EditTool::none);
    }
    for (ToolbarView* strip : editor_.toolbars()) {
        strip->updateSelection(std::nullopt);
    }
}

void EditorScrollCaptureSession::setToolbarsVisible(bool visible)
{
    for (ToolbarView* strip : editor_.toolbars()) {
        strip->setVisible(visible);
    }
}

void EditorScrollCaptureSession::setScrollCaptureButtonSelected(bool selected)
{
    for (ToolbarView* strip : editor_.toolbars()) {
        strip->setActive(selected, ToolbarItemID::scrollCapture);
    }
}

void EditorScrollCaptureSession::showToast(const char* key, double durationS) const
{
    ToastWindow::show(Localizer::string(QString::fromLatin1(key)), editor_.setup_.screen, durationS);
}

void EditorScrollCaptureSession::startScrollCapture(Mode mode)
{
    SelectionView* view = editor_.host();
    // Checked again although the menu was only offered when available: the choice arrives through
    // the event loop, and the state may have changed since.
    if (!isAvailable() || isScrollCapturing_ || isCropping_ || view == nullptr) {
        return;
    }
    if (editor_.isBeautifyActive_) {
        editor_.deactivateBeautify();
    }
    // Refused before the capturing flag is set or a panel exists, so there is no capture to stop.
    // Manual mode goes on without the grant and only shows a different hint.
    if (mode == Mode::automatic && !accessibilityGranted()) {
        showToast("autoScrollPermissionNeeded", infoToastSeconds);
        return;
    }
    isScrollCapturing_ = true;
    // A fresh ID for each capture lets the stitching callback tell its own session from a later
    // one or from one torn down.
    sessionID_ = QUuid::createUuid();
    keyState_.modifiers = services_->inputMonitor ? services_->inputMonitor->currentModifiers() : 0;

    clearDrawingTools();
    editor_.closePopovers();
    delete editor_.subToolbarView_.data();
    setScrollCaptureButtonSelected(true);
    view->setScrollCaptureActive(true);
    editor_.updateEditorInteractionState();
    // repaint() draws at once, where update() would wait for the event loop, so the view shows its
    // capture look before the panels and the first grab.
    view->repaint();

    const QString hint = mode == Mode::automatic
        ? QStringLiteral("scrollCaptureHint")
        : (accessibilityGranted() ? QStringLiteral("scrollCaptureManualHint")
                                  : QStringLiteral("scrollCaptureManualHintNoKeyboard"));
    hintWindow_ = new ScrollCaptureHintWindow(Localizer::string(hint));
    // Every panel stays out of the selection, which each grab reads; one
    // without room anywhere is not shown.
    hintWindow_->present(editor_.selectionRect_, OutsideAreaPlacement::visibleFrames(editor_.setup_.screen));
    showScrollCaptureControl();
    previewWindow_ = new ScrollPreviewWindow();

    QScreen* screen = editor_.setup_.screen;
    const auto displayID = screen && editor_.services_.displayID ? editor_.services_.displayID(screen) : std::nullopt;
    CaptureScreen captureScreen { displayID, screen ? QRectF(screen->geometry()) : QRectF(),
        screen ? screen->devicePixelRatio() : 1.0 };
    // The hint, control and preview windows are created before this, because
    // excludedWindowNumbers() reads them once, here, for the grab source.
    capturer_ = std::make_unique<ScrollCapturer>(std::make_unique<ScreenAreaGrabSource>(
        services_->capture, editor_.captureRect_, captureScreen, excludedWindowNumbers()));
    ScrollCapturer* capturer = capturer_.get();
    QPointer<EditorScrollCaptureSession> self(this);
    // The raw pointer serves only for comparison with capturer_. A preview from a capturer that
    // has been replaced or moved out by a stop fails the test and is ignored.
    capturer->onPreviewUpdated = [self, capturer](const PointImage& preview) {
        if (self && self->capturer_.get() == capturer && self->isScrollCapturing_ && self->previewWindow_) {
            // The control's rectangle goes along in y-up screen coordinates, or nothing when no
            // room was found for the control.
            const std::optional<QRectF> stop = self->controlWindow_
                ? std::optional<QRectF>(YUpGeometry::globalToScreen(QRectF(self->controlWindow_->geometry())))
                : std::nullopt;
            self->previewWindow_->updatePreview(preview, self->editor_.selectionRect_,
                OutsideAreaPlacement::visibleFrames(self->editor_.setup_.screen), stop);
        }
    };

    // Keys while another application has the focus.
    if (services_->inputMonitor) {
        keyWatch_ = services_->inputMonitor->addMonitor([self](const GlobalInputMonitor::Event& event) {
            if (self) {
                self->handleGlobalInput(event);
            }
        });
    }
    // From here the overlay gives way step by step: toolbars hidden, input passed through,
    // selection cut open, focus handed back. All of it has to precede the grab.
    setToolbarsVisible(false);
    setHostIgnoresMouse(true);
    setSelectionHole(true);
    if (editor_.setup_.onRequestFocusReturn) {
        editor_.setup_.onRequestFocusReturn();
    }
    // The first grab comes from another connection: the hole and the hidden
    // toolbars must be on the screen before it.
    X11WindowHints::syncWithServer();
    // The answer may come after a stop or a tear-down, hence the three checks. A failed start
    // takes the normal stop path, so the panels, the hole and the flags are cleaned up in one
    // place.
    capturer->start([self, capturer, mode](bool started) {
        if (!self || !self->isScrollCapturing_ || self->capturer_.get() != capturer) {
            return;
        }
        if (!started) {
            self->stopScrollCapture(false);
        } else if (mode == Mode::manual) {
            self->startManualScrollCapture(capturer);
        } else {
            self->startAutoScroll(capturer);
        }
    });
}

std::vector<quint32> EditorScrollCaptureSession::excludedWindowNumbers() const
{
    std::vector<quint32> numbers;
    const QWidget* host = editor_.host() ? editor_.host()->window() : nullptr;
    for (const QWidget* window : { host, static_cast<const QWidget*>(hintWindow_.data()),
             static_cast<const QWidget*>(controlWindow_.data()), static_cast<const QWidget*>(previewWindow_.data()) }) {
        // internalWinId() only reports an existing native window, whereas winId() would create
        // one. A window without one has no number to exclude and is left out. X11 window IDs fit
        // in 32 bits.
        if (window != nullptr && window->internalWinId() != 0) {
            numbers.push_back(static_cast<quint32>(window->internalWinId()));
        }
    }
    return numbers;
}

void EditorScrollCaptureSession::setHostIgnoresMouse(bool ignores)
{
    SelectionView* view = editor_.host();
    QWidget* window = view != nullptr ? view->window() : nullptr;
    // The flag remembers what was last applied, so repeated calls, such as the one in tearDown()
    // after a normal stop, change nothing.
    if (window == nullptr || ignores == hostIgnoresMouse_) {
        return;
    }
    hostIgnoresMouse_ = ignores;
    if (QWindow* handle = window->windowHandle()) {
        handle->setFlag(Qt::WindowTransparentForInput, ignores);
        // Qt skips the input shape when it thinks it already set it, but the
        // overlay's shape was reset behind its back when it took the mouse.
        X11WindowHints::setPassesPointerEvents(handle, ignores);
    }
}

void EditorScrollCaptureSession::setSelectionHole(bool open)
{
    SelectionView* view = editor_.host();
    QWidget* window = view != nullptr ? view->window() : nullptr;
    if (window == nullptr || open == hasSelectionHole_) {
        return;
    }
    hasSelectionHole_ = open;
    if (open) {
        // The capture rectangle is global while a mask is in window coordinates. With the window
        // at (100, 0), a capture starting at (300, 200) gives a hole starting at (200, 200).
        const QRect hole(
            window->mapFromGlobal(editor_.captureRect_.topLeft()).toPoint(), editor_.captureRect_.size().toSize());
        // The mask is the whole window minus the hole, so the rest of the overlay stays visible
        // around the selection.
        window->setMask(QRegion(window->rect()).subtracted(QRegion(hole)));
    } else {
        window->clearMask();
    }
}

void EditorScrollCaptureSession::showScrollCaptureControl()
{
    SelectionView* view = editor_.host();
    if (view == nullptr || view->window() == nullptr) {
        return;
    }
    QWidget* anchor = nullptr;
    // The first strip that has the button decides the place. If none has it, the capture runs
    // without a floating control, and the other code copes with a null controlWindow_.
    for (ToolbarView* strip : editor_.toolbars()) {
        if ((anchor = strip->button(ToolbarItemID::scrollCapture)) != nullptr) {
            break;
        }
    }
    if (anchor == nullptr) {
        return;
    }
    // In the toolbar button's place, unless the toolbar stood inside the
    // selection (a selection of about the screen's height).
    const QRectF global(QPointF(anchor->mapToGlobal(QPoint(0, 0))), QSizeF(anchor->size()));
    constexpr double inset = ScrollControlPanel::buttonInset;
    const QRectF buttonPlace = YUpGeometry::globalToScreen(global);
    // The search for room uses the panel's outer size, the button plus the inset on each side, and
    // the same inset is taken off again for the window, which is given the button's place. With an
    // inset of 4, a 30 by 30 button searches for 38 by 38 and passes on 30 by 30.
    const QRectF panelPlace = buttonPlace.adjusted(-inset, -inset, inset, inset);
    const std::optional<QRectF> panel = OutsideAreaPlacement::frameOutside(panelPlace.size(), editor_.selectionRect_,
        panelPlace, OutsideAreaPlacement::visibleFrames(editor_.setup_.screen));
    if (!panel) {
        return;
    }
    const double dpr = anchor->devicePixelRatioF();
    auto* button = new ToolButton(ToolbarItems::iconImage(ToolbarItemID::scrollCapture, 14, dpr),
        ToolbarIconColor::label, ToolbarIconColor::accentGreen);
    QPointer<EditorScrollCaptureSession> self(this);
    controlWindow_ = new ScrollCaptureControlWindow(panel->adjusted(inset, inset, -inset, -inset), button, [self] {
        if (self) {
            self->toggleScrollCapture();
        }
    });
    button->setSelected(true);
    controlWindow_->orderFront();
}

void EditorScrollCaptureSession::startAutoScroll(ScrollCapturer* capturer)
{
    const QRectF area = editor_.captureRect_;
    // The speed grows with the selection's height within limits: a height of 500 gives 300, a
    // height of 100 gives 60 and is raised to 80, and a height of 1000 gives 600 and is cut to
    // 480.
    const double speed = std::max(80.0, std::min(480.0, editor_.selectionRect_.height() * 0.6));
    QPointer<EditorScrollCaptureSession> self(this);
    QScreen* screen = editor_.setup_.screen;
    // The scroller receives the grab as a raw pointer, so the grab has to outlive it.
    // stopScrollCapture() and tearDown() therefore reset the scroller first. Without a factory the
    // pointer is null.
    if (services_->makeKeyboardGrab) {
        keyboardGrab_ = services_->makeKeyboardGrab();
    }
    autoScroller_ = std::make_unique<AutoScroller>(
        area.center(), area, speed, stallThreshold,
        [self, capturer] {
            if (self && self->isScrollCapturing_ && self->capturer_.get() == capturer) {
                self->stopScrollCapture(false);
            }
        },
        AutoScroller::Devices {
            services_->syntheticInput.get(), keyboardGrab_.get(), screen ? screen->devicePixelRatio() : 1.0 });
    // Each step grabs one frame and translates its outcome for the scroller. The capturer is used
    // here without a check, which holds because the scroller is stopped and destroyed before the
    // capturer is moved or reset.
    autoScroller_->start(
        [capturer] {
            using Outcome = ScrollCapturer::FrameOutcome;
            using Step = AutoScroller::StepResult;
            switch (capturer->captureSynchronously(false)) {
            case Outcome::appended:
                return Step::progressed;
            case Outcome::revisited:
                return Step::revisited;
            case Outcome::noNewContent:
                return Step::stalled;
            case Outcome::retry:
                return Step::retry;
            case Outcome::atFrameLimit:
                return Step::finished;
            }
            // Reached only by a value outside the enumerators, since every case above returns.
            return Step::retry;
        },
        [self, capturer](AutoScroller::FinishReason reason) {
            if (self && self->isScrollCapturing_ && self->capturer_.get() == capturer) {
                // Only a failed run marks the result as incomplete; the other reasons for
                // finishing count as a full capture.
                self->stopScrollCapture(reason == AutoScroller::FinishReason::failed);
            }
        });
}

void EditorScrollCaptureSession::startManualScrollCapture(ScrollCapturer* capturer)
{
    QPointer<EditorScrollCaptureSession> self(this);
    // The driver works on the capturer by reference, so stopManualScrollCapture() has to run
    // before the capturer goes away.
    manualDriver_ = std::make_unique<ManualScrollDriver>(*capturer, [self, capturer] {
        if (self && self->capturer_.get() == capturer && self->isScrollCapturing_) {
            self->stopScrollCapture(false);
        }
    });
    manualDriver_->start();
}

void EditorScrollCaptureSession::stopManualScrollCapture()
{
    if (manualDriver_) {
        manualDriver_->stop();
    }
    manualDriver_.reset();
}

void EditorScrollCaptureSession::handleGlobalInput(const GlobalInputMonitor::Event& event)
{
    using Kind = GlobalInputMonitor::Event::Kind;
    // Mouse buttons never end a capture, as clicks are meant for the windows beneath. Of the
    // remaining kinds, whatever is not a key press is treated as a change of modifiers.
    if (!isScrollCapturing_ || event.kind == Kind::buttonDown) {
        return;
    }
    const auto change = event.kind == Kind::keyDown ? ScrollCaptureKeyState::Change::keyDown
                                                    : ScrollCaptureKeyState::Change::modifiersChanged;
    if (keyState_.isFinishKey(change, event.modifiers)) {
        stopScrollCapture(false);
    }
}

bool EditorScrollCaptureSession::handleScrollCaptureKeyEvent(const QKeyEvent& event)
{
    if (!isScrollCapturing_ && !isScrollCaptureFinalizing_) {
        return false;
    }
    // A finish key is also consumed while stitching, when there is nothing left to stop. Pressing
    // it twice therefore stops once, and the second press does not reach the editor as an ordinary
    // key.
    if (!keyState_.isFinishKey(event)) {
        return false;
    }
    if (isScrollCapturing_) {
        stopScrollCapture(false);
    }
    return true;
}

void EditorScrollCaptureSession::closeCapturePanels()
{
    if (previewWindow_) {
        previewWindow_->clearImage();
    }
    // A stop can come from the control window's own callback, so the panels are hidden now and
    // deleted later. The pointers are cleared below so that no code takes a panel awaiting
    // deletion for a live one.
    for (QWidget* panel : { static_cast<QWidget*>(controlWindow_.data()), static_cast<QWidget*>(hintWindow_.data()),
             static_cast<QWidget*>(previewWindow_.data()) }) {
        if (panel != nullptr) {
            panel->hide();
            panel->deleteLater();
        }
    }
    controlWindow_.clear();
    hintWindow_.clear();
    previewWindow_.clear();
}

void EditorScrollCaptureSession::stopWatchingKeys()
{
    keyWatch_.reset();
}

void EditorScrollCaptureSession::stopScrollCapture(bool incomplete)
{
    if (!isScrollCapturing_) {
        return;
    }
    // The flags change before anything is stopped. A driver callback that fires while its driver
    // is being stopped then finds no capture running and returns at the guard above.
    isScrollCapturing_ = false;
    isScrollCaptureFinalizing_ = true;
    if (autoScroller_) {
        autoScroller_->stop();
        // A step still running completes first.
        autoScroller_.reset();
    }
    keyboardGrab_.reset();
    stopManualScrollCapture();
    // Moving the capturer out makes late callbacks fail their comparison with capturer_, and no
    // more previews are sent to a window about to close.
    std::unique_ptr<ScrollCapturer> capturer = std::move(capturer_);
    if (capturer) {
        capturer->onPreviewUpdated = nullptr;
    }
    closeCapturePanels();
    // Input returns to the overlay at once, but the selection hole stays open until
    // finishScrollCapture().
    setHostIgnoresMouse(false);
    if (!capturer) {
        finishScrollCapture(std::nullopt, false);
        return;
    }
    // Stitching answers through a callback, so a member has to keep the capturer alive after this
    // method returns.
    finishingCapturer_ = std::move(capturer);
    const std::optional<QUuid> id = sessionID_;
    QPointer<EditorScrollCaptureSession> self(this);
    finishingCapturer_->stopAndStitch([self, id, incomplete](const ScrollCapturer::Result& result) {
        // The ID is compared before finishScrollCapture() clears it. After a tear-down it is
        // empty, so a result that still arrives is dropped.
        if (!self || self->sessionID_ != id) {
            return;
        }
        const bool isIncomplete = incomplete || result.isIncomplete;
        self->finishScrollCapture(result.image, isIncomplete);
        // Finishing runs a good deal of editor code, so the session is checked again before its
        // members are used.
        if (!self) {
            return;
        }
        if (result.image) {
            // The frame limit takes precedence over the incomplete notice when both apply. Without
            // an image neither is shown, because finishScrollCapture() has already reported the
            // failure.
            if (result.reachedFrameLimit) {
                self->showToast("scrollCaptureLimitReached", noticeToastSeconds);
            } else if (isIncomplete) {
                self->showToast("scrollCaptureIncomplete", noticeToastSeconds);
            }
        }
        // Not inside its own call: its queue is joined when it goes.
        if (ScrollCapturer* done = self->finishingCapturer_.release()) {
            done->deleteLater();
        }
    });
}

void EditorScrollCaptureSession::finishScrollCapture(std::optional<PointImage> stitchedImage, bool isIncomplete)
{
    // Only a stop sets this flag and a tear-down clears it, so a result is handled at most once
    // for each stop.
    if (!isScrollCaptureFinalizing_) {
        return;
    }
    isScrollCaptureFinalizing_ = false;
    sessionID_.reset();
    stopWatchingKeys();
    // The hole is closed before crop mode starts: the mask applies to the whole window, and the
    // crop view, a child inside it, would be cut open at the selection.
    setSelectionHole(false);
    if (SelectionView* view = editor_.host()) {
        view->setScrollCaptureActive(false);
        view->update();
    }
    setScrollCaptureButtonSelected(false);
    if (stitchedImage) {
        // The toolbars stay hidden during the crop and come back when it ends; only a failure
        // shows them again right here.
        enterCropMode(*stitchedImage, isIncomplete);
    } else {
        setToolbarsVisible(true);
        editor_.bringEditorToFront();
        showToast("scrollCaptureFailed", infoToastSeconds);
    }
    // The editor is refreshed last, when the flags already describe the new state, crop or idle,
    // and isAvailable() is no longer held back by the stitching.
    editor_.updateEditorInteractionState();
    editor_.updateCaptureActionAvailability();
}

void EditorScrollCaptureSession::tearDown()
{
    // The flags and the ID go first, so that a callback set off by the stops below returns without
    // starting to stitch. The destructor calls this too, possibly after an earlier call, so each
    // step tolerates having nothing to do.
    isScrollCapturing_ = false;
    isScrollCaptureFinalizing_ = false;
    sessionID_.reset();
    // The same order as in stopScrollCapture(): scroller, keyboard grab, manual driver, then the
    // capturers they use.
    if (autoScroller_) {
        autoScroller_->stop();
        autoScroller_.reset();
    }
    keyboardGrab_.reset();
    stopManualScrollCapture();
    stopWatchingKeys();
    if (capturer_) {
        capturer_->onPreviewUpdated = nullptr;
    }
    capturer_.reset();
    // A stitching run still under way is given up here, and its image is never loaded.
    finishingCapturer_.reset();
    isCropping_ = false;
    delete cropView_.data();
    if (cropControlWindow_) {
        cropControlWindow_->hide();
        cropControlWindow_->deleteLater();
    }
    cropControlWindow_.clear();
    closeCapturePanels();
    delete modeMenu_.data();
    // A tear-down in the middle of a capture would otherwise leave the overlay passing input
    // through with a hole in it. Both calls do nothing when that was already undone or the host is
    // gone.
    setHostIgnoresMouse(false);
    setSelectionHole(false);
}
