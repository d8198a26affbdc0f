/*
 * Runs one editing session inside a host selection view: show builds the canvas, scroll view and
 * toolbars over the selection, and tearDown removes them. Images and rectangles live in fields, so
 * they exist before the canvas does, and methods that need the canvas test it for null. A window's
 * image may arrive late through a WindowCapturePreparation; until then one toolbar action can be
 * parked behind a wait panel and run on arrival. restorableState and restoreState copy a session
 * out and bring it back.
 */
#include "Editor/Window/EditWindowController.h"

#include "Capture/Overlay/OverlayScreens.h"
#include "Capture/Overlay/SelectionView.h"
#include "Capture/Screen/WindowCapturePreparation.h"
#include "Editor/Canvas/BeautifyContainerView.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "Editor/Canvas/EditableTextField.h"
#include "Editor/Window/EditorLayout.h"
#include "Editor/Window/EditorScrollCaptureSession.h"
#include "Editor/Window/EditorParkedState.h"
#include "Editor/Window/EditorScrollView.h"
#include "Editor/Window/FixedImageCropRenderer.h"
#include "Editor/Window/ToolbarView.h"
#include "Editor/Window/WindowCaptureWaitPanel.h"
#include "Platform/KeyMapping.h"
#include "UI/KeyboardFocusReturn.h"
#include "UI/X11/X11DesktopPlacement.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Defaults.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

EditWindowController::EditWindowController(EditWindowControllerSetup setup, EditorServices services)
    : setup_(std::move(setup))
    , services_(services)
    , captureRect_(setup_.captureRect)
    , selectionRect_(setup_.selectionRect)
    , selectionViewRect_(setup_.selectionViewRect)
    , overrideBaseImage_(setup_.overrideBaseImage)
    , windowBaseImage_(setup_.windowBaseImage)
    , isWindowCapture_(setup_.isWindowCapture)
    , style_(EditorStyle::remembered())
    , currentBeautifyShadowSize_(Defaults::lastBeautifyShadowSize())
    , scrollCapture_(std::make_unique<EditorScrollCaptureSession>(*this, services.scrollCapture))
{
    if (overrideBaseImage_) {
        // The crop starts as the whole image, in the image's own points. The full image is kept
        // beside the cropped one, so each crop can be cut from the full picture.
        overrideBaseImageCropRect_ = QRectF(QPointF(0, 0), overrideBaseImage_->pointSize);
        croppedOverrideBaseImage_ = overrideBaseImage_;
    }
}

EditWindowController::~EditWindowController()
{
    // The preparation is shared and can outlive this controller, so the observer must be taken off
    // it.
    detachWindowCapturePreparation();
}

EditWindowControllerFactory EditWindowController::factory(EditorServices services)
{
    return [services](EditWindowControllerSetup setup) -> std::unique_ptr<EditWindowControlling> {
        return std::make_unique<EditWindowController>(std::move(setup), services);
    };
}

SelectionView* EditWindowController::host() const
{
    return setup_.hostSelectionView.data();
}

QRectF EditWindowController::hostBounds() const
{
    SelectionView* view = host();
    return view != nullptr ? view->viewBounds() : QRectF();
}

void EditWindowController::placeInHost(QWidget* widget, const QRectF& viewRect) const
{
    if (widget == nullptr || host() == nullptr) {
        return;
    }
    // Uses the host's height at this moment; a later change of that height does not move the
    // widget.
    widget->setGeometry(YUpGeometry::viewToWidget(viewRect, host()->height()).toRect());
}

const std::optional<PointImage>& EditWindowController::editedOverrideImage() const
{
    // The crop if there is one, else the full image, and empty when no override image is being
    // edited. The result refers to a member, so it changes with it.
    return croppedOverrideBaseImage_ ? croppedOverrideBaseImage_ : overrideBaseImage_;
}

EditorKeyPress EditWindowController::keyPress(const QKeyEvent& event)
{
    // A key with no position on the stored keyboard matches nothing.
    const quint32 unknown = 0xFFFF;
    return { KeyMapping::keyCode(event).value_or(unknown), KeyMapping::carbonModifiers(event.modifiers()),
        event.isAutoRepeat() };
}

bool EditWindowController::hasActiveTextField() const
{
    return canvas_ != nullptr && canvas_->isTextEditing();
}

std::vector<ToolbarView*> EditWindowController::toolbars() const
{
    // Strips that do not exist are left out, so callers need no null test.
    std::vector<ToolbarView*> list;
    for (ToolbarView* strip : { toolbar_.data(), sideToolbar_.data() }) {
        if (strip != nullptr) {
            list.push_back(strip);
        }
    }
    return list;
}

void EditWindowController::show()
{
    SelectionView* view = host();
    if (view == nullptr) {
        // Without a host the session ends here: completion gets an empty result first, then the
        // keyboard focus is handed back, and isShown_ stays false.
        if (setup_.onComplete) {
            setup_.onComplete(std::nullopt);
        }
        if (setup_.onRequestFocusReturn) {
            setup_.onRequestFocusReturn();
        }
        return;
    }
    isShown_ = true;
    const QSizeF contentSize = canvasContentSize(selectionViewRect_.size());

    scrollView_ = new EditorScrollView(view);
    canvas_ = new EditCanvasView(contentSize);
    canvas_->setHostSelectionView(view);
    canvas_->setCaptureRect(captureRect_);
    // The snapshot needs its screen as well, which supplies the display's ID and origin.
    if (setup_.preSnapshot && setup_.screen != nullptr) {
        canvas_->setPreSnapshot(setup_.preSnapshot->pixels);
        const auto displayID = services_.displayID ? services_.displayID(setup_.screen) : std::nullopt;
        // Capture rectangles count from the primary display's top left, not the root's.
        canvas_->setCaptureScreen(CaptureScreen { displayID,
            QRectF(OverlayScreens::displayBounds(setup_.screen).topLeft(), setup_.preSnapshot->pointSize),
            setup_.preSnapshot->scale() });
    }
    canvas_->setOverrideBaseImage(editedOverrideImage());
    canvas_->setWindowBaseImage(windowBaseImage_);
    installCanvasCallbacks();

    container_ = new BeautifyContainerView(canvas_);
    scrollView_->setDocument(container_);
    scrollView_->setEditorCanvasView(canvas_);
    scrollView_->setInteractionEnabled(overrideBaseImage_.has_value());
    placeInHost(scrollView_, selectionViewRect_);
    scrollView_->show();
    scrollView_->updateScrollAvailability();
    scrollView_->scrollToTop();

    showToolbar();
    repositionFloatingChrome();
    updateEditorInteractionState();
    updateHistoryButtons(canvas_->canUndo(), canvas_->canRedo());
    pushCurrentStyleToCanvas();
    // Comes after the canvas has its images and capture rectangle, because beautify frames them.
    if (Defaults::lastBeautifyEnabled()) {
        activateBeautify();
    }
    bringEditorToFront();
}

void EditWindowController::bringEditorToFront(KeyboardFocusReturn::Hold hold)
{
    SelectionView* view = host();
    if (view == nullptr || view->window() == nullptr) {
        return;
    }
    // Repeated on every raise, but a window already placed is left alone, and a window without a
    // native handle yet gets another try next time.
    placeOnDesktops(view->window()->windowHandle());
    view->window()->raise();
    // A dialog, menu or sampler that had the keyboard gives it back here.
    KeyboardFocusReturn::giveBack(keyboardFocusTarget(), hold);
}

void EditWindowController::placeOnDesktops(QWindow* window)
{
    const auto desktops = setup_.keepsHostWindowAcrossSpaces ? X11DesktopPlacement::Desktops::all
                                                             : X11DesktopPlacement::Desktops::current;
    // The window belongs to the desktop it was first placed on, not to the one shown now.
    if (window == nullptr || (desktopPlacement_ && desktopPlacement_->window() == window)) {
        return;
    }
    // The callback below leads back here through bringEditorToFront. The check above then returns
    // early, so the placement is not replaced while its own callback runs.
    desktopPlacement_ = std::make_unique<X11DesktopPlacement>(window, desktops);
    QPointer<EditWindowController> self(this);
    desktopPlacement_->onShownOnDesktop = [self] {
        if (self) {
            self->bringEditorToFront();
        }
    };
}

QWidget* EditWindowController::keyboardFocusTarget() const
{
    // The first match wins: a text field being edited keeps the keyboard, then the canvas while a
    // tool or preview is active, and otherwise the host.
    if (EditableTextField* field = canvas_ != nullptr ? canvas_->activeTextField() : nullptr) {
        return field;
    }
    if (canvas_ != nullptr && (activeTool_ != EditTool::none || canvas_->hasPreviewImage())) {
        return canvas_;
    }
    return host();
}

bool EditWindowController::isScrollCapturing() const
{
    return scrollCapture_->isScrollCapturing();
}

bool EditWindowController::isScrollCaptureFinalizing() const
{
    return scrollCapture_->isScrollCaptureFinalizing();
}

bool EditWindowController::isCropping() const
{
    return scrollCapture_->isCropping();
}

void EditWindowController::tearDown()
{
    scrollCapture_->tearDown();
    tearDownTools();
    detachWindowCapturePreparation();
    pendingWindowCaptureAction_.reset();
    // Deleting null does nothing and the guarded pointers clear themselves, so tearDown also works
    // when some of these were never made or are already gone.
    delete waitPanel_.data();
    delete saveDialog_.data();
    moveSelectionStartRect_.reset();
    cancelColorPicking();
    if (canvas_ != nullptr) {
        // Has to happen before the scroll view is deleted, since the canvas sits inside it.
        canvas_->discardPotentialConfirmDoubleClick();
    }
    delete scrollView_.data();
    if (SelectionView* view = host()) {
        // The host is not owned here and can stay in use, so the modes a session may have changed
        // are put back.
        view->setAnnotationToolActive(false);
        if (!view->selectionInteractionEnabled()) {
            view->setSelectionInteractionEnabled(true);
            view->update();
        }
        view->setScrollCaptureActive(false);
    }
    delete toolbar_.data();
    delete sideToolbar_.data();
    desktopPlacement_.reset();
    isBeautifyActive_ = false;
    isShown_ = false;
}

// --- Window capture wait ---

void EditWindowController::attachWindowCapturePreparation(std::shared_ptr<WindowCapturePreparation> preparation)
{
    // Leaves at most one observer registered; a null preparation therefore simply ends the current
    // observation.
    detachWindowCapturePreparation();
    if (!preparation) {
        return;
    }
    // Must be set before addObserver: an image already there calls the observer at once, and the
    // observer compares against this field.
    windowCapturePreparation_ = preparation;
    // The observer is held by the preparation, so a strong pointer inside it would keep the
    // preparation alive through itself.
    std::weak_ptr<WindowCapturePreparation> weakPreparation = preparation;
    QPointer<EditWindowController> self(this);
    // Called at once when the image is already there.
    windowCaptureObserver_ = preparation->addObserver([self, weakPreparation](const PointImage& image) {
        const auto current = weakPreparation.lock();
        // An image from a preparation that has since been replaced is dropped here.
        if (self && current && self->windowCapturePreparation_ == current) {
            self->applyPreparedWindowImage(image);
        }
    });
}

void EditWindowController::detachWindowCapturePreparation()
{
    // The observer's token belongs to this preparation, so it has to be removed before either
    // field is cleared.
    if (windowCaptureObserver_ && windowCapturePreparation_) {
        windowCapturePreparation_->removeObserver(*windowCaptureObserver_);
    }
    windowCaptureObserver_.reset();
    windowCapturePreparation_.reset();
}

void EditWindowController::applyPreparedWindowImage(const PointImage& image)
{
    if (canvas_ == nullptr) {
        return;
    }
    if (overrideBaseImage_) {
        overrideBaseImage_ = image;
        // The full image stands in until the stored rectangle has been cut from the new image, and
        // remains if that crop fails.
        croppedOverrideBaseImage_ = image;
        if (overrideBaseImageCropRect_) {
            if (auto crop = FixedImageCropRenderer::crop(image, *overrideBaseImageCropRect_)) {
                croppedOverrideBaseImage_ = std::move(crop);
            }
        }
        canvas_->setOverrideBaseImage(croppedOverrideBaseImage_);
    }
    if (isWindowCapture_) {
        windowBaseImage_ = image;
        canvas_->setWindowBaseImage(image);
    }
    if (isBeautifyActive_) {
        updateBeautifyBaseImage();
    }
    canvas_->update();
    // Comes last because ending the wait runs the parked action, which must find the new image in
    // place.
    if (waitPanel_ != nullptr) {
        endWindowCaptureWait(true);
    }
}

bool EditWindowController::deferUntilWindowCaptureReady(ToolbarItemID item)
{
    // False lets the caller go ahead: there is no preparation, or it is complete. True means the
    // item must not run now, whether it was parked or not.
    if (!windowCapturePreparation_ || windowCapturePreparation_->isComplete()) {
        return false;
    }
    SelectionView* view = host();
    // Only the first request is parked. Later ones during the wait change nothing, yet still
    // return true.
    if (!pendingWindowCaptureAction_ && view != nullptr) {
        if (canvas_ != nullptr) {
            // Text being typed is committed before the wait starts, so the parked action finds it
            // on the canvas.
            canvas_->commitActiveTextEditing();
        }
        closePopovers();
        pendingWindowCaptureAction_ = item;
        waitPanel_ = new WindowCaptureWaitPanel(view);
        QPointer<EditWindowController> self(this);
        waitPanel_->onCancel = [self] {
            if (self) {
                self->endWindowCaptureWait(false);
            }
        };
        waitPanel_->show();
        waitPanel_->raise();
    }
    return true;
}

void EditWindowController::endWindowCaptureWait(bool runParkedAction)
{
    // Copied and cleared before the action runs, so that action starts with no wait pending and
    // could be parked anew.
    const auto action = pendingWindowCaptureAction_;
    pendingWindowCaptureAction_.reset();
    if (waitPanel_ != nullptr) {
        waitPanel_->hide();
        // This can run inside the panel's own onCancel, so the panel must survive until that
        // returns. clear() makes waitPanel_ read as null at once all the same.
        waitPanel_->deleteLater();
        waitPanel_.clear();
    }
    if (runParkedAction && action) {
        performToolbarItem(*action, false);
    } else {
        bringEditorToFront();
    }
}

void EditWindowController::cancelWindowCaptureWait()
{
    if (waitPanel_ != nullptr) {
        endWindowCaptureWait(false);
    }
}

bool EditWindowController::handleWindowCaptureWaitKeyDown(const QKeyEvent& event)
{
    // While the panel is up each key counts as handled, which keeps shortcuts from the editor
    // behind it; Escape alone ends the wait, without running the parked action.
    if (waitPanel_ == nullptr) {
        return false;
    }
    if (keyPress(event).keyCode == KeyMapping::kVK_Escape) {
        endWindowCaptureWait(false);
    }
    return true;
}

// --- Parking ---

std::shared_ptr<const EditWindowRestorableState> EditWindowController::restorableState() const
{
    // Without a canvas, so before show or after tearDown, there is nothing to park.
    if (canvas_ == nullptr) {
        return nullptr;
    }
    auto state = std::make_shared<EditorParkedState>();
    state->captureRect = captureRect_;
    state->selectionRect = selectionRect_;
    state->selectionViewRect = selectionViewRect_;
    // The full image is stored and its crop rectangle goes in separately; restoreState cuts the
    // crop again, so no cropped-away part is lost.
    state->overrideBaseImage = overrideBaseImage_;
    state->canvasState = canvas_->restorableState();
    // The preset is stored by its id, so the parked state does not depend on the preset object.
    state->beautifyState = { isBeautifyActive_,
        currentBeautifyPreset_ ? std::optional<QString>(currentBeautifyPreset_->id) : std::nullopt,
        currentBeautifyShadowSize_ };
    state->overrideBaseImageCropRect = overrideBaseImageCropRect_;
    if (SelectionView* view = host()) {
        state->selectionAdjustmentBounds = view->selectionAdjustmentBounds();
    }
    // Sharing the preparation keeps a capture still in progress alive while parked, ready to be
    // attached again.
    state->windowCapturePreparation = windowCapturePreparation_;
    return state;
}

void EditWindowController::restoreState(const EditWindowRestorableState& state)
{
    // Null for a state of another type. Then only the image and rectangles are taken over, and
    // crop, adjustment bounds and canvas contents are not restored.
    const auto* parked = dynamic_cast<const EditorParkedState*>(&state);
    overrideBaseImage_ = state.overrideBaseImage;
    croppedOverrideBaseImage_ = state.overrideBaseImage;
    overrideBaseImageCropRect_ = parked != nullptr ? parked->overrideBaseImageCropRect : std::nullopt;
    selectionRect_ = state.selectionRect;
    selectionViewRect_ = state.selectionViewRect;
    captureRect_ = state.captureRect;
    if (SelectionView* view = host()) {
        view->updateSelectionRect(selectionViewRect_);
        view->setSelectionAdjustmentBounds(parked != nullptr ? parked->selectionAdjustmentBounds : std::nullopt);
        view->update();
    }
    if (overrideBaseImage_ && overrideBaseImageCropRect_) {
        // If the crop cannot be cut, the full image is shown.
        croppedOverrideBaseImage_ = FixedImageCropRenderer::crop(*overrideBaseImage_, *overrideBaseImageCropRect_)
                                        .value_or(*overrideBaseImage_);
    }
    if (canvas_ == nullptr) {
        return;
    }
    canvas_->setOverrideBaseImage(editedOverrideImage());
    // Before beautify, which frames the crop of this capture rectangle.
    canvas_->setCaptureRect(captureRect_);
    if (parked != nullptr) {
        canvas_->restoreState(parked->canvasState);
        if (parked->beautifyState.isActive) {
            applyBeautifyState(parked->beautifyState);
        } else if (isBeautifyActive_) {
            // Beautify still on from before the restore is switched off when the parked state had
            // none.
            deactivateBeautify();
        }
    } else if (!canvas_->hasPreviewImage()) {
        // With no parked canvas state, the size comes from the restored selection, unless a
        // preview image is showing.
        resizeCanvas(canvasContentSize(selectionViewRect_.size()));
    }
    if (container_ != nullptr) {
        container_->canvasSizeDidChange();
    }
    placeCanvas();
    repositionFloatingChrome();
    updateEditorInteractionState();
    updateHistoryButtons(canvas_->canUndo(), canvas_->canRedo());
    // Done last, because an image already there is applied at once and must land on the restored
    // canvas. Null drops the previous preparation.
    attachWindowCapturePreparation(parked != nullptr ? parked->windowCapturePreparation : nullptr);
}
