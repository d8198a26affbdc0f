/*
 * Decides whether the frame and handles around the selection show, and stacks them between the
 * canvas and the toolbar strips. They are hidden over a preview image, during a scroll capture or
 * its finishing, and while cropping.
 */
#include "Editor/Window/EditWindowController.h"

#include "Capture/Overlay/SelectionView.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "Editor/Window/SelectionChromeOverlay.h"
#include "Editor/Window/ToolbarView.h"

SelectionChromeOverlay* EditWindowController::selectionChrome() const
{
    return qobject_cast<SelectionChromeOverlay*>(selectionChrome_.data());
}

bool EditWindowController::shouldShowSelectionChrome() const
{
    if (canvas_ != nullptr && canvas_->hasPreviewImage()) {
        return false;
    }
    return !isScrollCapturing() && !isScrollCaptureFinalizing() && !isCropping();
}

void EditWindowController::updateSelectionChromePresentation()
{
    SelectionView* view = host();
    if (view == nullptr || !isShown_) {
        return;
    }
    // Created on the first update after the editor is shown, then reused.
    if (selectionChrome_ == nullptr) {
        selectionChrome_ = new SelectionChromeOverlay(view);
    }
    SelectionChromeOverlay* chrome = selectionChrome();
    chrome->present(selectionViewRect_, shouldShowSelectionChrome());
    // Over the canvas, under the toolbars and bars.
    chrome->raise();
    // The widget raised last lies on top, so a toolbar strip covers any handle it overlaps.
    for (SelectionView::HandlePosition position : SelectionView::allHandlePositions) {
        chrome->handle(position)->raise();
    }
    for (ToolbarView* strip : toolbars()) {
        strip->raise();
    }
}
