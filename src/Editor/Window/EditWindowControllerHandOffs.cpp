/*
 * Hands the edited picture to a service outside the editor: upload, text recognition, translation
 * or a pinned window. Each command stops during a save or when it is deferred until the window
 * capture is ready, commits open text, takes its image and ends the editor without a result image.
 * If image or service is missing, the editor stays open.
 */
#include "Editor/Window/EditWindowController.h"

#include "Editor/Canvas/EditCanvasView.h"
#include "Editor/Window/ImageUploading.h"
#include "Handoffs/OCRTranslatePanelPresenting.h"
#include "Handoffs/PinLaunching.h"
#include "UI/ToastWindow.h"
#include "Utilities/Localizer.h"

namespace {

constexpr double kFailureToastS = 3;

} // namespace

void EditWindowController::upload()
{
    if (isSaving_ || deferUntilWindowCaptureReady(ToolbarItemID::upload)) {
        return;
    }
    // Text still being typed has to be committed first to be part of the composite image.
    if (canvas_ != nullptr) {
        canvas_->commitActiveTextEditing();
    }
    auto image = currentCompositeImage();
    if (!image || services_.uploader == nullptr) {
        return;
    }
    QScreen* screen = setup_.screen;
    // Service and screen are copied to locals because endWithoutImage tears the editor down before
    // the upload starts.
    ImageUploading* uploader = services_.uploader;
    endWithoutImage();
    uploader->upload(*image, screen);
}

std::optional<PointImage> EditWindowController::recognitionImage() const
{
    // What the recognition sees is the capture as shown, without annotations
    // or frame.
    if (canvas_ != nullptr) {
        if (const auto base = canvas_->resolveBaseImageForEditing()) {
            // Turned like the canvas, so the text is read in the direction the user sees. Without
            // a base image, or if turning fails, the composite below is used instead.
            if (auto turned = ImageRotations::render(canvas_->imageRotation(), *base)) {
                return turned;
            }
        }
    }
    return currentCompositeImage();
}

void EditWindowController::performOCR()
{
    performRecognition(false);
}

void EditWindowController::performScreenshotTranslation()
{
    performRecognition(true);
}

// Shared by both recognition commands. The deferred item has to match the flag, so that the right
// command is the one put off.
void EditWindowController::performRecognition(bool translate)
{
    if (isSaving_
        || deferUntilWindowCaptureReady(translate ? ToolbarItemID::screenshotTranslate : ToolbarItemID::ocr)) {
        return;
    }
    if (canvas_ != nullptr) {
        canvas_->commitActiveTextEditing();
    }
    const auto image = recognitionImage();
    if (!image || services_.recognitionPanel == nullptr) {
        // Closing here would lose the edit for nothing.
        ToastWindow::show(
            Localizer::string(QStringLiteral("editorNoImageForRecognition")), setup_.screen, kFailureToastS);
        return;
    }
    const QRectF anchor = selectionRect_;
    QScreen* screen = setup_.screen;
    OCRTranslatePanelPresenting* panel = services_.recognitionPanel;
    endWithoutImage();
    if (translate) {
        panel->presentScreenshotTranslation(*image, anchor, screen);
    } else {
        panel->presentTextRecognition(*image, anchor, screen);
    }
}

void EditWindowController::pin()
{
    if (isSaving_ || deferUntilWindowCaptureReady(ToolbarItemID::pin)) {
        return;
    }
    if (canvas_ != nullptr) {
        canvas_->commitActiveTextEditing();
    }
    const auto image = currentCompositeImage();
    if (!image || services_.pins == nullptr) {
        return;
    }
    PinLaunching* pins = services_.pins;
    // The screen comes from the pin service, not from setup_, and also determines the fitted size.
    QScreen* screen = pins->activeScreen();
    // Unlike the other hand-offs, the window is made before the editor ends, while selectionRect_
    // can still be read directly.
    pins->makeWindow(*image, pins->fittedSize(image->pointSize, screen), selectionRect_.topLeft(), true);
    endWithoutImage();
}

// onComplete is copied before tearDown and called after it. Unlike finishWithoutImage, this does
// not ask for the focus to be returned.
void EditWindowController::endWithoutImage()
{
    const auto onComplete = setup_.onComplete;
    tearDown();
    if (onComplete) {
        onComplete(std::nullopt);
    }
}

bool EditWindowController::pinFromKeyboard()
{
    if (isScrollCapturing() || isScrollCaptureFinalizing() || isCropping()) {
        return false;
    }
    // While waiting, the key is swallowed without pinning. True means the key was taken, even if
    // pin() then returns early.
    if (waitPanel_ != nullptr) {
        return true;
    }
    pin();
    return true;
}
