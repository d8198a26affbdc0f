/*
 * Looks for QR codes in the picture on a background task and copies the text of one to the
 * clipboard. A single code is copied at once; several codes get an overlay with a choice at each.
 * qrCodeDetectionGeneration_ ties a result to its request, so anything that dismisses the overlay
 * also makes a running detection worthless. Copying ends the editing session.
 */
#include "Editor/Window/EditWindowController.h"

#include "Capture/Overlay/SelectionView.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "Editor/Window/QRCodeChoiceOverlayView.h"
#include "Editor/Window/QRCodeDetector.h"
#include "Editor/Window/ToolButton.h"
#include "Editor/Window/ToolbarView.h"
#include "Platform/BarcodeDetector.h"
#include "Platform/BackgroundTask.h"
#include "Platform/Pasteboard.h"
#include "UI/ToastWindow.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Localizer.h"

namespace {

constexpr double kInfoToastS = 1.5;

} // namespace

QRCodeChoiceOverlayView* EditWindowController::qrCodeOverlayView() const
{
    return qobject_cast<QRCodeChoiceOverlayView*>(qrCodeOverlay_.data());
}

// Goes through both strips, because the user's layout decides which of them holds the button, if
// either does.
void EditWindowController::setQRCodeButtonSelected(bool selected)
{
    for (ToolbarView* strip : toolbars()) {
        if (ToolButton* button = strip->button(ToolbarItemID::qrCode)) {
            button->setSelected(selected);
        }
    }
}

void EditWindowController::dismissQRCodeOverlay()
{
    // Makes a detection still running go unheard: one started as number 5 finds 6 on its return
    // and is dropped. Without this, choices for an old selection could still appear.
    ++qrCodeDetectionGeneration_;
    delete qrCodeOverlay_.data();
    setQRCodeButtonSelected(false);
}

void EditWindowController::clearActiveToolForQRCodeRecognition()
{
    // Set before updateEditorInteractionState below, which reads it to decide whether the scroll
    // view takes input.
    activeTool_ = EditTool::none;
    if (canvas_ != nullptr) {
        canvas_->setActiveTool(EditTool::none);
        canvas_->clearMultiSelection();
    }
    for (ToolbarView* strip : toolbars()) {
        strip->updateSelection(std::nullopt);
    }
    closePopovers();
    delete subToolbarView_.data();
    updateEditorInteractionState();
    bringEditorToFront();
}

// Starts afresh each time: the old overlay and its pending detection go first, then the active
// tool. No picture or no detector is reported to the user like a picture without codes.
void EditWindowController::performQRCodeRecognition()
{
    if (isSaving_ || deferUntilWindowCaptureReady(ToolbarItemID::qrCode)) {
        return;
    }
    if (canvas_ != nullptr) {
        canvas_->commitActiveTextEditing();
    }
    dismissQRCodeOverlay();
    clearActiveToolForQRCodeRecognition();
    const QString notFound = Localizer::string(QStringLiteral("qrCodeNotFound"));
    if (canvas_ == nullptr || host() == nullptr || !services_.barcodeDetector) {
        ToastWindow::show(notFound, setup_.screen, kInfoToastS);
        return;
    }
    // The base is preferred because it has no annotations, which could cover a code. The composed
    // image serves only when there is no base.
    auto image = canvas_->resolveBaseImageForEditing();
    if (!image) {
        image = currentCompositeImage();
    }
    if (!image || image->pixels.isNull()) {
        ToastWindow::show(notFound, setup_.screen, kInfoToastS);
        return;
    }
    const int generation = ++qrCodeDetectionGeneration_;
    setQRCodeButtonSelected(true);
    QPointer<EditWindowController> self(this);
    QPointer<EditCanvasView> canvas(canvas_);
    QPointer<SelectionView> view(host());
    // The task gets the detector and the pixels by value and so needs nothing from the controller,
    // which may be gone before it ends.
    std::shared_ptr<const BarcodeDetector> detector = services_.barcodeDetector;
    const QImage pixels = image->pixels;
    using Detection = BackgroundTask<std::vector<QRCodeDetection>>;
    Detection::start([detector, pixels](const CancellationToken&) {
        return QRCodeDetector::detect(*detector, pixels);
    }).onFinished(this, [self, canvas, view, generation](const Detection& task) {
        // Checks the canvas and view as well as the generation, since handleQRCodeDetections uses
        // both unchecked.
        if (!self || !canvas || !view || self->qrCodeDetectionGeneration_ != generation) {
            return;
        }
        // The detector reports failures as no codes.
        self->handleQRCodeDetections(task.value());
    });
}

void EditWindowController::handleQRCodeDetections(const std::vector<QRCodeDetection>& detections)
{
    if (detections.empty()) {
        // Also deselects the toolbar button, which was lit when the detection began.
        dismissQRCodeOverlay();
        ToastWindow::show(Localizer::string(QStringLiteral("qrCodeNotFound")), setup_.screen, kInfoToastS);
        return;
    }
    if (detections.size() == 1) {
        copyQRCodePayload(detections.front().payload);
        return;
    }
    SelectionView* view = host();
    std::vector<QRCodeChoice> choices;
    const QTransform toWidget = canvas_->canvasTransform().toWidget();
    for (const QRCodeDetection& detection : detections) {
        // Through the canvas's own transform, so a turned picture keeps its
        // buttons on the codes.
        const QRectF widgetRect
            = toWidget.mapRect(QRCodeDetector::canvasRect(detection.normalizedBoundingBox, canvas_->bounds()))
                  .translated(QPointF(canvas_->mapTo(view, QPoint(0, 0))));
        // The rect is first brought from canvas to host widget coordinates; the view's height is
        // then needed to turn the vertical axis round.
        choices.push_back({ detection.payload, YUpGeometry::widgetToView(widgetRect, view->height()) });
    }
    // Removes only the overlay, as the generation and the button still belong to this detection.
    delete qrCodeOverlay_.data();
    QPointer<EditWindowController> self(this);
    auto* overlay = new QRCodeChoiceOverlayView(
        view->rect(), std::move(choices),
        [self](const QRCodeChoice& choice) {
            if (self) {
                self->copyQRCodePayload(choice.payload);
            }
        },
        view);
    overlay->show();
    overlay->raise();
    qrCodeOverlay_ = overlay;
    setQRCodeButtonSelected(true);
    bringEditorToFront();
}

void EditWindowController::copyQRCodePayload(const QString& payload)
{
    // Text only: an address in the code is copied, never opened.
    Pasteboard::general().write({ { PasteboardType::plainText, payload.toUtf8() } });
    // Screen and callback are taken out before the session ends, since both are used afterwards.
    // The toast has to wait too, because the session's end takes down a visible one.
    QScreen* screen = setup_.screen;
    const auto focusReturn = setup_.onRequestFocusReturn;
    endWithoutImage();
    ToastWindow::show(Localizer::string(QStringLiteral("qrCodeCopied")), screen, kInfoToastS);
    if (focusReturn) {
        focusReturn();
    }
}
