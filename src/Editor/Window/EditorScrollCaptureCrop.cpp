/*
 * Turns a stitched long screenshot into the editor's picture by way of a crop step.
 * enterCropMode() lays a crop view over the selection view and puts the confirm button in a window
 * of its own; confirmCrop() takes the cropped image, leaves the mode and loads the result into the
 * canvas. isCropping_ is set for as long as the mode lasts, and exitCropMode() undoes what
 * entering set up. Without a selection view the step is skipped and the whole image is loaded.
 */
#include "Editor/Window/EditorScrollCaptureSession.h"

#include "Capture/Overlay/SelectionView.h"
#include "Editor/Canvas/BeautifyContainerView.h"
#include "Editor/Window/EditWindowController.h"
#include "Editor/Window/EditorScrollView.h"
#include "Editor/Window/ToolButton.h"
#include "ScrollCapture/Window/ScrollControlPanel.h"
#include "ScrollCapture/Window/ScrollCropView.h"
#include "UI/SymbolImage.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Localizer.h"

#include <QEvent>

void EditorScrollCaptureSession::enterCropMode(const PointImage& image, bool isIncomplete)
{
    SelectionView* view = editor_.host();
    if (view == nullptr) {
        finishCropFallback(image);
        return;
    }
    isCropping_ = true;
    clearDrawingTools();
    setToolbarsVisible(false);
    // The selection chrome follows the crop flag.
    editor_.updateEditorInteractionState();
    cropView_ = new ScrollCropView(QRectF(view->rect()), image, view);
    view->installEventFilter(this);
    cropView_->show();
    cropView_->raise();
    showCropControl();
    editor_.bringEditorToFront();
    showToast(isIncomplete ? "scrollCaptureIncomplete" : "cropLongScreenshotHint", infoToastSeconds);
}

bool EditorScrollCaptureSession::eventFilter(QObject* watched, QEvent* event)
{
    // The crop view is a child widget outside any layout, so it has to follow its parent's size by
    // hand. Once it is gone the filter does nothing, and returning false lets the view handle its
    // own resize.
    if (event->type() == QEvent::Resize && cropView_ && watched == cropView_->parent()) {
        cropView_->setGeometry(static_cast<QWidget*>(watched)->rect());
    }
    return false;
}

void EditorScrollCaptureSession::showCropControl()
{
    const double dpr = editor_.host() ? editor_.host()->devicePixelRatioF() : 1.0;
    auto* button = new ToolButton(SymbolImage::pixmap(QStringLiteral("checkmark"), 14, Qt::black, dpr).toImage(),
        ToolbarIconColor::accentGreen, ToolbarIconColor::accentGreen);
    button->setHoverTip(Localizer::string(QStringLiteral("tipScrollCropConfirm")));
    QPointer<EditorScrollCaptureSession> self(this);
    cropControlWindow_ = new ScrollCropControlWindow(YUpGeometry::visibleFrame(editor_.setup_.screen), button, [self] {
        if (self) {
            self->confirmCrop();
        }
    });
    cropControlWindow_->orderFront();
}

void EditorScrollCaptureSession::confirmCrop()
{
    if (!isCropping_ || !cropView_) {
        exitCropMode();
        return;
    }
    // The image is read before exitCropMode(), which deletes the view that holds it.
    const PointImage cropped = cropView_->croppedImage();
    exitCropMode();
    loadScrollCaptureImageIntoEditor(cropped);
    showToast("mergedLongScreenshot", infoToastSeconds);
}

void EditorScrollCaptureSession::exitCropMode()
{
    isCropping_ = false;
    if (cropView_) {
        if (QObject* host = cropView_->parent()) {
            host->removeEventFilter(this);
        }
        delete cropView_.data();
    }
    if (cropControlWindow_) {
        // confirmCrop() runs inside this window's own callback, so the window is deleted later,
        // and the pointer is cleared now because it would otherwise stay set until then.
        cropControlWindow_->hide();
        cropControlWindow_->deleteLater();
    }
    cropControlWindow_.clear();
    setToolbarsVisible(true);
    editor_.updateEditorInteractionState();
    editor_.bringEditorToFront();
}

void EditorScrollCaptureSession::finishCropFallback(const PointImage& image)
{
    loadScrollCaptureImageIntoEditor(image);
    setToolbarsVisible(true);
    editor_.bringEditorToFront();
}

void EditorScrollCaptureSession::loadScrollCaptureImageIntoEditor(const PointImage& image)
{
    if (editor_.canvas_ != nullptr) {
        editor_.canvas_->loadPreviewImage(image);
    }
    if (SelectionView* view = editor_.host()) {
        view->setSelectionSizeLabelOverride(EditWindowController::sizeLabelText(image.pointSize));
        view->update();
    }
    if (editor_.container_ != nullptr) {
        // The order matters: the container takes the new picture's size, the canvas is placed by
        // it, and only then can the scroll range and the top position be worked out.
        editor_.container_->canvasSizeDidChange();
    }
    editor_.placeCanvas();
    if (editor_.scrollView_ != nullptr) {
        editor_.scrollView_->updateScrollAvailability();
        editor_.scrollView_->scrollToTop();
    }
    editor_.updateEditorInteractionState();
    editor_.updateCaptureActionAvailability();
}
