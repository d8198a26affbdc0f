/*
 * Keeps the canvas, the stored selection geometry and the floating bars in step when the selection
 * is moved, resized or carried to another display. updateLayout and moveToDisplay store the new
 * rects and then share layOutAtSelection, which refreshes the picture, places the canvas and lets
 * the bars follow. overrideBaseImage_ decides the behaviour: without it the picture belongs to the
 * screen area under the selection, with it the picture stands on its own and a moved selection
 * only shifts the crop. keepPictureApartFromScreen switches from the first state to the second.
 * The old rects are needed to work out offsets, so they have to be read before they are
 * overwritten.
 */
#include "Editor/Window/EditWindowController.h"

#include "Capture/Overlay/SelectionView.h"
#include "Editor/Canvas/BeautifyContainerView.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "Editor/Toolbar/EditorDefaults.h"
#include "Editor/Window/EditorLayout.h"
#include "Editor/Window/EditorScrollCaptureSession.h"
#include "Editor/Window/EditorScrollView.h"
#include "Editor/Window/FixedImageCropRenderer.h"
#include "Editor/Window/FloatingBarView.h"
#include "Editor/Window/ToolbarView.h"

// Works without a canvas too: the picture then counts as unturned and the scale as 1.0. An
// override image passes its own point size along; otherwise only the selection size is given.
QSizeF EditWindowController::canvasContentSize(QSizeF selectionSize) const
{
    const auto& image = editedOverrideImage();
    const ImageRotation rotation = canvas_ != nullptr ? canvas_->imageRotation() : ImageRotation::none;
    const double scale = canvas_ != nullptr ? canvas_->presentationScale() : 1.0;
    return EditorLayout::canvasContentSize(
        selectionSize, image ? std::optional<QSizeF>(image->pointSize) : std::nullopt, rotation, scale);
}

void EditWindowController::updateLayout(
    const QRectF& selectionRect, const QRectF& selectionViewRect, const QRectF& captureRect)
{
    if (!isWindowCapture_ && !overrideBaseImage_) {
        // A window's own image no longer matches a moved selection.
        detachWindowCapturePreparation();
        windowBaseImage_.reset();
    }
    // The choices sit on the codes of the old selection.
    dismissQRCodeOverlay();
    // Kept before the member is overwritten, because the moved crop and the annotation offset are
    // both worked out from the old and the new position.
    const QRectF oldSelection = selectionViewRect_;
    selectionRect_ = selectionRect;
    selectionViewRect_ = selectionViewRect;
    captureRect_ = captureRect;
    const ImageRotation rotation = canvas_ != nullptr ? canvas_->imageRotation() : ImageRotation::none;

    if (overrideBaseImage_ && overrideBaseImageCropRect_) {
        const QRectF oldCrop = *overrideBaseImageCropRect_;
        // An empty result leaves the crop rect and the cropped image as they were.
        if (const auto moved = EditorLayout::movedCrop(
                oldCrop, overrideBaseImage_->pointSize, rotation, oldSelection, selectionViewRect)) {
            if (canvas_ != nullptr) {
                // Gets the old and the new crop, so the annotations can stay on the same part of
                // the image while the crop shifts beneath them.
                canvas_->preserveAnnotationImagePositions(oldCrop, *moved);
            }
            overrideBaseImageCropRect_ = moved;
            if (auto crop = FixedImageCropRenderer::crop(*overrideBaseImage_, *moved)) {
                croppedOverrideBaseImage_ = std::move(crop);
            }
        }
        if (canvas_ != nullptr) {
            canvas_->setOverrideBaseImage(editedOverrideImage());
        }
        if (SelectionView* view = host()) {
            const QSizeF size = overrideBaseImageCropRect_->size();
            // The crop is measured in the unturned image, the label shows what the user sees: a
            // 300 by 200 crop under a rotation that swaps the axes reads "200 x 300".
            const QSizeF shown = ImageRotations::swapsAxes(rotation) ? size.transposed() : size;
            view->setSelectionSizeLabelOverride(cropSizeLabelText(shown));
            view->update();
        }
    }
    if (canvas_ == nullptr) {
        repositionFloatingChrome();
        return;
    }
    if (!isWindowCapture_) {
        canvas_->setWindowBaseImage(std::nullopt);
    }
    // Asked for only after the crop has been updated, since canvasContentSize reads the edited
    // override image.
    const QSizeF contentSize = canvasContentSize(selectionViewRect.size());
    if (!overrideBaseImage_) {
        // Screen captures keep their annotations where they are on the screen.
        canvas_->translateAnnotationCoordinates(EditorLayout::screenAnnotationOffset(
            oldSelection.topLeft(), selectionViewRect.topLeft(), rotation, canvas_->presentationScale()));
    }
    // With a preview image up, the canvas keeps its size whatever the selection does.
    if (!canvas_->hasPreviewImage()) {
        resizeCanvas(contentSize);
    }
    // Set before layOutAtSelection, so that what is refreshed there already finds the new capture
    // area.
    canvas_->setCaptureRect(captureRect);
    layOutAtSelection();
}

// The common last step of updateLayout and moveToDisplay. It uses canvas_ unchecked: both callers
// return early without a canvas, and both store the new rects first.
void EditWindowController::layOutAtSelection()
{
    if (isBeautifyActive_) {
        updateBeautifyBaseImage();
    }
    canvas_->update();
    placeCanvas();
    updateCaptureActionAvailability();
    repositionFloatingChrome();
}

// Takes the edit along to another screen. Unlike updateLayout it neither shifts annotations nor
// resizes the canvas or moves the crop, as the picture travels with the selection.
void EditWindowController::moveToDisplay(
    QScreen* screen, const QRectF& selectionRect, const QRectF& selectionViewRect, const QRectF& captureRect)
{
    setup_.screen = screen;
    // The shift and the comparison below need the old rects, so both come before the members are
    // overwritten.
    const QPointF shift = selectionViewRect.topLeft() - selectionViewRect_.topLeft();
    const bool moved = selectionRect != selectionRect_;
    // Has to be read before keepPictureApartFromScreen runs: that call sets overrideBaseImage_,
    // and the answer would then be true for a picture that was part of the screen until now.
    const bool wasApart = overrideBaseImage_.has_value() || (canvas_ != nullptr && canvas_->hasPreviewImage());
    selectionRect_ = selectionRect;
    selectionViewRect_ = selectionViewRect;
    if (canvas_ == nullptr) {
        captureRect_ = captureRect;
        repositionFloatingChrome();
        return;
    }
    closePopovers();
    dismissQRCodeOverlay();
    if (moved) {
        // The area of a scrolling capture is no longer on the screen.
        stopScrollCapture(true);
    }
    // The order of the two conditions matters, as the call changes state: with an unchanged
    // selection rect the picture is not detached from the screen.
    if (moved && keepPictureApartFromScreen()) {
        // The selection now lies where the picture was never on the screen:
        // it may still be cropped, never moved off the picture.
        captureRect_ = captureRect;
        canvas_->setCaptureRect(captureRect_);
        if (SelectionView* view = host()) {
            const std::optional<QRectF> bounds = view->selectionAdjustmentBounds();
            // A picture that already stood apart may be larger than the selection, so its bounds
            // move along and are cut to the view: bounds from x 100 to 900, shifted by 50 in a
            // view 920 wide, end up from 150 to 920. A picture detached just now holds no more
            // than the selection, which becomes the limit. The same limit applies if no bounds
            // were set.
            view->setSelectionAdjustmentBounds(wasApart && bounds
                    ? std::optional<QRectF>(bounds->translated(shift).intersected(view->viewBounds()))
                    : std::optional<QRectF>(selectionViewRect));
        }
    }
    layOutAtSelection();
    updateEditorInteractionState();
    bringEditorToFront(KeyboardFocusReturn::Hold::whileSettling);
}

// Returns true if the picture is, or has just become, independent of the screen. Calling it again
// changes nothing. It returns false without a canvas or a base image and leaves the state
// untouched then.
bool EditWindowController::keepPictureApartFromScreen()
{
    if (canvas_ == nullptr) {
        return false;
    }
    if (overrideBaseImage_ || canvas_->hasPreviewImage()) {
        return true;
    }
    const auto base = canvas_->resolveBaseImageForEditing();
    if (!base) {
        return false;
    }
    // The whole image, its cropped form and a crop rect covering all of it are set together,
    // because updateLayout moves a crop only when both the image and the rect are present.
    overrideBaseImage_ = base;
    croppedOverrideBaseImage_ = base;
    overrideBaseImageCropRect_ = QRectF(QPointF(0, 0), base->pointSize);
    canvas_->setOverrideBaseImage(base);
    return true;
}

// Needs a canvas. The container is told second, when the canvas already has its new size.
void EditWindowController::resizeCanvas(QSizeF contentSize)
{
    canvas_->updateViewportSize(contentSize);
    if (container_ != nullptr) {
        container_->canvasSizeDidChange();
    }
}

// The scroll availability is updated last, after the scroll view has its frame and the container
// its size.
void EditWindowController::placeCanvas()
{
    if (scrollView_ == nullptr) {
        return;
    }
    placeInHost(scrollView_, canvasFrameRect());
    if (container_ != nullptr) {
        container_->adjustSize();
    }
    scrollView_->updateScrollAvailability();
}

// Builds up to two strips from the user's layout. An empty list makes no strip, which is why the
// other methods test each toolbar pointer or go through toolbars().
void EditWindowController::showToolbar()
{
    SelectionView* view = host();
    if (view == nullptr || services_.hotkeys == nullptr) {
        return;
    }
    const ToolbarLayout layout = Defaults::toolbarLayout();
    const ToolbarView::Options options { .uploadAvailable = isAvailable(ToolbarItemID::upload) };
    if (!layout.primary.empty()) {
        toolbar_
            = new ToolbarView(layout.primary, ToolbarView::Orientation::horizontal, *services_.hotkeys, options, view);
        wireToolbarCallbacks(*toolbar_);
        toolbar_->show();
    }
    if (!layout.side.empty()) {
        sideToolbar_
            = new ToolbarView(layout.side, ToolbarView::Orientation::vertical, *services_.hotkeys, options, view);
        wireToolbarCallbacks(*sideToolbar_);
        sideToolbar_->show();
    }
    for (ToolbarView* strip : toolbars()) {
        FloatingBarView::styleFloatingHUD(strip);
        for (const ToolbarItemID item : strip->items()) {
            if (!isAvailable(item)) {
                strip->setEnabled(false, item);
            }
        }
    }
    // Comes after the loop, so that recording and scrolling capture end up with the state that
    // fits the current session.
    updateCaptureActionAvailability();
}

void EditWindowController::repositionFloatingChrome()
{
    SelectionView* view = host();
    if (view == nullptr) {
        return;
    }
    const QRectF bounds = hostBounds();
    const QRectF outer = canvasFrameRect();
    std::optional<QRectF> primaryFrame;
    if (toolbar_ != nullptr) {
        // The main strip is placed first, because its frame goes into the placement of the side
        // strip. Without a main strip that frame stays empty.
        primaryFrame = EditorLayout::toolbarRect(bounds, outer, toolbar_->preferredSize(), 0);
        placeInHost(toolbar_, *primaryFrame);
        toolbar_->raise();
    }
    if (sideToolbar_ != nullptr) {
        placeInHost(
            sideToolbar_, EditorLayout::sideToolbarRect(bounds, outer, sideToolbar_->preferredSize(), primaryFrame));
        sideToolbar_->raise();
    }
    repositionStyleBars();
}

// Touches only these two items; the others keep the state showToolbar gave them. It has to run
// again whenever an override image appears or a scrolling capture starts or ends.
void EditWindowController::updateCaptureActionAvailability()
{
    // Recording needs a screen area the session can hand on.
    const bool capturing = isScrollCapturing() || isScrollCaptureFinalizing();
    const bool record = !overrideBaseImage_ && static_cast<bool>(setup_.onRecordingSelection) && !capturing;
    const bool scrollCapture = scrollCapture_->isAvailable() && !capturing;
    for (ToolbarView* strip : toolbars()) {
        strip->setEnabled(record, ToolbarItemID::record);
        strip->setEnabled(scrollCapture, ToolbarItemID::scrollCapture);
    }
}

// Derives the interaction state afresh from the current flags, so it can be called after any
// change to the tool, preview, crop or scrolling capture without knowing what changed.
void EditWindowController::updateEditorInteractionState()
{
    SelectionView* view = host();
    if (view == nullptr) {
        return;
    }
    const bool busy = isScrollCapturing() || isScrollCaptureFinalizing() || isCropping();
    view->setAnnotationToolActive(!busy);
    const bool preview = canvas_ != nullptr && canvas_->hasPreviewImage();
    // Example: a preview without a running crop or capture leaves the annotation tools on but
    // switches selection dragging off. The setter is called only when the value differs.
    if (view->selectionInteractionEnabled() != !(preview || busy)) {
        view->setSelectionInteractionEnabled(!(preview || busy));
        view->update();
    }
    if (scrollView_ != nullptr) {
        // Stays off for a plain screen capture with no tool chosen: there is no preview, override
        // image or Beautify frame to work on.
        scrollView_->setInteractionEnabled(
            activeTool_ != EditTool::none || preview || overrideBaseImage_.has_value() || isBeautifyActive_);
    }
    updateSelectionChromePresentation();
    view->update();
}
