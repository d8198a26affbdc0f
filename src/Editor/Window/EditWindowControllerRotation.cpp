/*
 * Turns the picture in the editor and fits the selection to its new shape. The rotation bar calls
 * rotateImage, which first detaches the picture from the screen and then turns the canvas.
 * layoutRotatedImage does the rest: it picks a scale and place on the screen, rewrites the stored
 * rects and updates the view, canvas and bars from them.
 */
#include "Editor/Window/EditWindowController.h"

#include "Capture/Overlay/SelectionView.h"
#include "Editor/Canvas/BeautifyContainerView.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "Editor/Window/FloatingBarPlacement.h"
#include "Editor/Window/RotatedImageLayout.h"
#include "Editor/Window/RotationSubToolbar.h"
#include "Editor/Window/ToolbarView.h"
#include "UI/YUpGeometry.h"

#include <QGuiApplication>
#include <QScreen>

// Works as a switch: if the rotation bar is already up, the bar of the active tool takes its
// place. It does nothing during a crop or scrolling capture, or without an anchor for the bar.
void EditWindowController::showRotationSubToolbar()
{
    if (isScrollCapturing() || isScrollCaptureFinalizing() || isCropping() || !subToolbarAnchor()) {
        return;
    }
    if (qobject_cast<RotationSubToolbar*>(subToolbarView_.data()) != nullptr) {
        showSubToolbar(activeTool_);
        return;
    }
    selectTool(EditTool::none);
    const QSizeF barSize(RotationSubToolbar::barWidth, RotationSubToolbar::barHeight);
    auto* bar = new RotationSubToolbar(QRect(QPoint(0, 0), barSize.toSize()), host());
    placeFloatingBar(bar, barSize, isBeautifyActive_ ? FloatingBarPlacement::beautifyBand : 0);
    // The bar keeps a guarded pointer, so a click does not reach a controller that is gone.
    QPointer<EditWindowController> self(this);
    bar->onRotate = [self](bool clockwise) {
        if (self) {
            self->rotateImage(clockwise);
        }
    };
    addSubToolbar(bar);
    for (ToolbarView* strip : toolbars()) {
        strip->setActive(true, ToolbarItemID::rotate);
    }
}

void EditWindowController::rotateImage(bool clockwise)
{
    if (isScrollCapturing() || isScrollCaptureFinalizing() || isCropping() || canvas_ == nullptr) {
        return;
    }
    // Commits open text before the turn, so that it counts among the annotations by then.
    canvas_->commitActiveTextEditing();
    dismissQRCodeOverlay();
    // From the first turn on, the image no longer follows the screen behind
    // the selection.
    if (!keepPictureApartFromScreen()) {
        return;
    }
    canvas_->rotateImage(clockwise);
}

// Reads the rotation and size from the canvas, so it belongs after the turn. If no placement is
// found, the scale, the rects and the bars stay as they are.
void EditWindowController::layoutRotatedImage()
{
    SelectionView* view = host();
    if (canvas_ == nullptr || view == nullptr || view->window() == nullptr) {
        return;
    }
    dismissQRCodeOverlay();
    const ImageRotation rotation = canvas_->imageRotation();
    QScreen* screen = setup_.screen != nullptr ? setup_.screen : QGuiApplication::primaryScreen();
    const QRectF frame = YUpGeometry::screenFrame(screen);
    // Made relative to the screen's origin, like selectionViewRect_: on a screen starting at x
    // 1920 a visible area from 1920 becomes one from 0. The origin is added back for
    // selectionRect_ below, so x 100 in the view gives 2020.
    const QRectF visible = YUpGeometry::visibleFrame(screen).translated(-frame.topLeft());
    const auto placed = RotatedImageLayout::layout(canvas_->boundsSize(), rotation, visible, selectionViewRect_);
    if (!placed) {
        return;
    }
    canvas_->setPresentationScale(placed->scale);
    selectionViewRect_ = placed->selectionViewRect;
    selectionRect_ = selectionViewRect_.translated(frame.topLeft());
    const QList<QScreen*> screens = QGuiApplication::screens();
    const double primaryHeight = (screens.isEmpty() ? screen : screens.first())->geometry().height();
    // selectionRect_ counts upwards from the bottom, captureRect_ downwards from the top of the
    // first screen. With a height of 1080, a selection at y 200 that is 300 high has its top at
    // 1080 - 500 = 580.
    captureRect_ = QRectF(selectionRect_.x(), primaryHeight - (selectionRect_.y() + selectionRect_.height()),
        selectionRect_.width(), selectionRect_.height());
    canvas_->setCaptureRect(captureRect_);
    view->updateSelectionRect(selectionViewRect_);
    view->setSelectionLocked(true);
    if (overrideBaseImage_ && overrideBaseImageCropRect_) {
        // Limits later adjustments by the whole picture and its current crop, which only an
        // override image has.
        view->setSelectionAdjustmentBounds(RotatedImageLayout::adjustmentBounds(
            overrideBaseImage_->pointSize, *overrideBaseImageCropRect_, rotation, selectionViewRect_, visible));
    }
    if (const auto base = canvas_->resolveBaseImageForEditing()) {
        // The label gives the size of the image itself, not the scaled one on the screen: 400 by
        // 300 reads "300 x 400" after a quarter turn.
        const QSizeF size = ImageRotations::swapsAxes(rotation) ? base->pointSize.transposed() : base->pointSize;
        view->setSelectionSizeLabelOverride(sizeLabelText(size));
    }
    view->update();
    if (container_ != nullptr) {
        container_->canvasSizeDidChange();
    }
    updateCanvasFrameForBeautify();
    updateEditorInteractionState();
    updateCaptureActionAvailability();
    repositionFloatingChrome();
}

std::optional<QString> EditWindowController::sizeLabelText(QSizeF size)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // sizes.
    if (!(size.width() > 0) || !(size.height() > 0)) {
        return std::nullopt;
    }
    return QStringLiteral("%1 x %2").arg(std::llround(size.width())).arg(std::llround(size.height()));
}

// Unlike sizeLabelText it always gives a text, with at least 1 for each side: 0.3 by 20.5 reads "1
// x 21".
QString EditWindowController::cropSizeLabelText(QSizeF size)
{
    return QStringLiteral("%1 x %2")
        .arg(std::max(1LL, std::llround(size.width())))
        .arg(std::max(1LL, std::llround(size.height())));
}
