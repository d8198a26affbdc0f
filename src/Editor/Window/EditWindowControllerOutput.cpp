/*
 * Composes the finished picture and hands it out, either to the session's owner or to a file.
 * confirm and save both commit open text first and then take the result of currentCompositeImage.
 * confirm tears the editor down and passes the image on, while save keeps the editor inert until
 * the file is written and tears it down only on success. isSaving_ keeps a second action from
 * starting meanwhile. Callbacks are copied out of setup_ early, because they are called after the
 * teardown.
 */
#include "Editor/Window/EditWindowController.h"

#include "Capture/Overlay/SelectionView.h"
#include "Editor/Canvas/BeautifyContainerView.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "Editor/Window/EditorImageSaver.h"
#include "Editor/Window/EditorScrollCaptureSession.h"
#include "Editor/Window/EditorScrollView.h"
#include "Editor/Window/HostedFileDialog.h"
#include "UI/SaveFileDialog.h"
#include "Utilities/SaveDestination.h"
#include "Editor/Window/ToolbarView.h"
#include "Graphics/WindowEffects.h"
#include "Platform/Workspace.h"
#include "UI/ToastWindow.h"
#include "Utilities/Defaults.h"
#include "Utilities/Localizer.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QMouseEvent>

namespace {

constexpr double kWindowCornerRadius = 16;
constexpr double kBeautifyInnerClipRadius = 12;
constexpr double kConfirmFailedToastS = 3;
// Ten minutes, to outlast the compression; the outcome then gets its own toast.
constexpr double kCompressingToastS = 600;

} // namespace

// Passes an empty base and captures that are not of a window straight through. A prepared window
// image replaces the base; only without one are the corners rounded here.
std::optional<PointImage> EditWindowController::windowShapedBaseImage(std::optional<PointImage> base) const
{
    if (!base || !isWindowCapture_) {
        return base;
    }
    return windowBaseImage_ ? *windowBaseImage_ : WindowEffects::roundedCorners(*base, kWindowCornerRadius);
}

// Builds the image in a fixed order: base, annotations and Beautify, then corners, then shadow.
// The result is empty without a canvas or when compositing yields nothing, so callers have to test
// it.
std::optional<PointImage> EditWindowController::currentCompositeImage() const
{
    if (canvas_ == nullptr) {
        return std::nullopt;
    }
    const bool preview = canvas_->hasPreviewImage();
    std::optional<PointImage> base;
    std::optional<PointImage> clipMask;
    if (!preview) {
        // Never a live grab: on X11 it would catch our own overlay. Without an
        // opened image, window image or frozen snapshot there is no base.
        base = windowShapedBaseImage(canvas_->resolveBaseImageForEditing());
        if (base && isWindowCapture_) {
            // The shaped window also serves as the mask, so annotations do not paint into the
            // cut-off corners.
            clipMask = base;
        }
    }
    EditCanvasView::CompositeOptions options;
    if (isBeautifyActive_ && container_ != nullptr && container_->beautifyPreset()) {
        options.beautifyPreset = container_->beautifyPreset();
        options.beautifyShadowSize = currentBeautifyShadowSize_;
        options.wallpaperImage = container_->wallpaperImage();
        // A window already has its own corner shape and is not clipped a second time.
        if (!isWindowCapture_) {
            options.beautifyInnerClipRadius = kBeautifyInnerClipRadius;
        }
    }
    options.annotationClipMask = clipMask;
    auto image = canvas_->compositeImage(base, options);
    // Only a plain window capture goes on from here. Beautified images, previews and other
    // captures are finished.
    if (!image || options.beautifyPreset || !isWindowCapture_ || preview) {
        return image;
    }
    if (!windowBaseImage_) {
        image = WindowEffects::roundedCorners(*image, kWindowCornerRadius);
    }
    // The shadow comes after the rounding, as rounding afterwards would cut into the shadow
    // instead of the window.
    if (Defaults::windowShadowEnabled()) {
        image = WindowEffects::withShadow(*image, Defaults::windowShadowSize());
    }
    return image;
}

void EditWindowController::confirm()
{
    if (isSaving_ || deferUntilWindowCaptureReady(ToolbarItemID::confirm)) {
        return;
    }
    if (canvas_ != nullptr) {
        // Text still being typed would otherwise be missing from the image.
        canvas_->commitActiveTextEditing();
    }
    auto image = currentCompositeImage();
    if (!image) {
        // Nothing to hand over: the edit stays, so nothing is lost.
        ToastWindow::show(
            Localizer::string(QStringLiteral("editorConfirmFailed")), setup_.screen, kConfirmFailedToastS);
        return;
    }
    // Copied now because they are called after tearDown. The focus goes back last, once the
    // receiver has had the image.
    const auto onComplete = setup_.onComplete;
    const auto focusReturn = setup_.onRequestFocusReturn;
    tearDown();
    if (onComplete) {
        onComplete(std::move(image));
    }
    if (focusReturn) {
        focusReturn();
    }
}

// Takes part in both halves of a double click: the canvas is told 2 for the double-click event and
// 1 for other events. Whatever does not qualify discards the click already noted, so a click
// elsewhere cannot become the first half of a confirmation.
bool EditWindowController::handleCanvasConfirmDoubleClick(const QMouseEvent& event)
{
    SelectionView* view = host();
    if (canvas_ == nullptr || view == nullptr) {
        return false;
    }
    // Confirming needs a locked selection that accepts input, no save in progress and neither Ctrl
    // nor Shift held.
    const bool blocked = (event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) != 0
        || !view->selectionLocked() || !view->selectionInteractionEnabled() || isSaving_;
    const QPoint local = canvas_->mapFromGlobal(event.globalPosition()).toPoint();
    const bool inside = canvas_->visibleRegion().contains(local);
    if (!blocked && inside) {
        const QPointF point = canvas_->canvasPoint(QPointF(local));
        if (event.type() == QEvent::MouseButtonDblClick) {
            return canvas_->handlePotentialConfirmDoubleClick(2, point);
        }
        const QWidget* hit = QApplication::widgetAt(event.globalPosition().toPoint());
        // A first click counts only on the host view, the canvas or a child of the canvas. One
        // that lands on a toolbar falls through to the discard below.
        if (hit == view || hit == canvas_ || canvas_->isAncestorOf(hit)) {
            return canvas_->handlePotentialConfirmDoubleClick(1, point);
        }
    }
    canvas_->discardPotentialConfirmDoubleClick();
    return false;
}

void EditWindowController::stopScrollCapture(bool incomplete)
{
    scrollCapture_->stopScrollCapture(incomplete);
}

void EditWindowController::confirmCrop()
{
    scrollCapture_->confirmCrop();
}

// --- Saving ---

void EditWindowController::save()
{
    // A set saveDialog_ means the user is still choosing a place, so a second dialog is not
    // opened.
    if (isSaving_ || saveDialog_ != nullptr || deferUntilWindowCaptureReady(ToolbarItemID::save)) {
        return;
    }
    if (canvas_ != nullptr) {
        canvas_->commitActiveTextEditing();
    }
    // Composed before the dialog appears: the file gets the picture as it was when saving was
    // asked for.
    const auto image = currentCompositeImage();
    if (!image) {
        return;
    }
    const ScreenshotImageQuality quality = Defaults::screenshotQuality(QString(Defaults::screenshotSaveQualityKey));
    if (!Defaults::askSaveLocation()) {
        finishSave(*image, quality, std::nullopt);
        return;
    }
    promptForSaveLocation(*image, quality);
}

// Returns as soon as the dialog is shown. The image and quality are copied into the handler, which
// runs when the dialog finishes.
void EditWindowController::promptForSaveLocation(const PointImage& image, ScreenshotImageQuality quality)
{
    SelectionView* view = host();
    if (view == nullptr) {
        return;
    }
    auto* dialog = new SaveFileDialog(view, QStringLiteral("PNG (*.png)"), QStringLiteral("png"));
    HostedFileDialog::embed(*dialog, view, QStringLiteral("vistel.editor.saveDialog"));
    // The save folder is otherwise made by the first save: made now, the
    // dialog starts there and not in the program's working folder.
    dialog->setDirectory(SaveDestination::dialogFolder(Defaults::screenshotSaveDirectory()));
    dialog->selectFile(EditorImageSaver::suggestedFileName(image, quality, QDateTime::currentDateTime()));
    saveDialog_ = dialog;
    QPointer<EditWindowController> self(this);
    QObject::connect(dialog, &QDialog::finished, this, [self, dialog, image, quality](int result) {
        const QString chosen = dialog->chosenPath();
        // Not deleted directly, since the dialog is still emitting its signal here.
        dialog->deleteLater();
        if (!self) {
            return;
        }
        // The dialog object lives on until the event loop deletes it, and save() would refuse to
        // run for as long as the pointer is set.
        self->saveDialog_.clear();
        if (result == QDialog::Accepted && !chosen.isEmpty()) {
            self->finishSave(image, quality, chosen);
        } else {
            self->bringEditorToFront();
        }
    });
    HostedFileDialog::show(*dialog);
}

// Switches the editor off and on around a save; isSaving_ is the flag the other actions test.
// Releasing it enables selection dragging regardless of a preview or crop, so
// updateEditorInteractionState has to follow.
void EditWindowController::setInert(bool inert)
{
    isSaving_ = inert;
    for (QWidget* widget : { static_cast<QWidget*>(scrollView_.data()), static_cast<QWidget*>(toolbar_.data()),
             static_cast<QWidget*>(sideToolbar_.data()) }) {
        if (widget != nullptr) {
            widget->setEnabled(!inert);
        }
    }
    if (SelectionView* view = host()) {
        view->setSelectionInteractionEnabled(!inert);
        view->update();
    }
}

void EditWindowController::finishSave(
    const PointImage& image, ScreenshotImageQuality quality, std::optional<QString> chosenPath)
{
    // The editor stays, inert, until the file is written: a failed save
    // leaves the edit open with the reason.
    setInert(true);
    // Guarded, because the screen can be unplugged while the file is being written.
    const QPointer<QScreen> screen = setup_.screen;
    if (quality == ScreenshotImageQuality::compressed) {
        ToastWindow::show(
            Localizer::string(QStringLiteral("screenshotQualityCompressingSave")), screen, kCompressingToastS);
    }
    // The handler may run after the editor is gone. It therefore carries its own copies and
    // touches the controller only through this guard.
    QPointer<EditWindowController> self(this);
    Workspace* workspace = services_.workspace;
    const auto onComplete = setup_.onComplete;
    const auto focusReturn = setup_.onRequestFocusReturn;
    EditorImageSaver::save(image, quality, { chosenPath, Defaults::screenshotSaveDirectory() },
        [self, screen, workspace, onComplete, focusReturn](EditorImageSaver::Outcome outcome) {
            // No path means the save failed: the editor becomes usable again with its annotations
            // intact.
            if (!outcome.savedPath) {
                ToastWindow::show(outcome.message, screen, outcome.toastDurationS);
                if (self) {
                    self->setInert(false);
                    self->updateEditorInteractionState();
                    self->bringEditorToFront();
                }
                return;
            }
            // A session that ended meanwhile has returned the focus itself.
            const bool editorWasOpen = self;
            if (editorWasOpen) {
                self->tearDown();
                if (onComplete) {
                    // No image is passed, since the result already lies in the file.
                    onComplete(std::nullopt);
                }
            }
            // Only now: the session's end takes any visible toast down.
            ToastWindow::show(outcome.message, screen, outcome.toastDurationS);
            const bool reveal = Defaults::autoRevealSavedFiles() && workspace != nullptr;
            if (reveal) {
                workspace->revealFile(*outcome.savedPath);
            }
            // After revealing the file the focus is not handed back, as that would take it from
            // the window just opened.
            if (editorWasOpen && !reveal && focusReturn) {
                focusReturn();
            }
        });
}
