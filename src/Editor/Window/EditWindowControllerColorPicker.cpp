#include "Editor/Window/EditWindowController.h"

#include "Capture/Overlay/ColorPickerRunner.h"
#include "Editor/Canvas/EditCanvasView.h"

#include <QPointer>

namespace {

bool usesColorRow(EditTool tool)
{
    switch (tool) {
    case EditTool::pen:
    case EditTool::marker:
    case EditTool::rectangle:
    case EditTool::ellipse:
    case EditTool::arrow:
    case EditTool::line:
    case EditTool::numbered:
    case EditTool::text:
        return true;
    default:
        return false;
    }
}

} // namespace

void EditWindowController::pickColor()
{
    if (services_.colorPicker == nullptr) {
        return;
    }
    if (canvas_ != nullptr) {
        canvas_->commitActiveTextEditing();
    }
    QPointer<EditWindowController> self(this);
    const bool started = services_.colorPicker->run(
        setup_.screen,
        [self](const QColor& color, const QString&) {
            if (self) {
                self->handlePickedColor(color);
            }
        },
        // The sampler's own windows took the keyboard: give it back to the editor.
        // As they go the keyboard falls to the root, and the window manager may
        // hand it to another program's window a moment after the editor took it.
        [self] {
            if (self && self->isPickingColor_) {
                self->isPickingColor_ = false;
                if (self->isShown_) {
                    self->bringEditorToFront(KeyboardFocusReturn::Hold::whileSettling);
                }
            }
        });
    if (started) {
        isPickingColor_ = true;
    }
}

void EditWindowController::handlePickedColor(const QColor& color)
{
    if (!isPickingColor_) {
        return;
    }
    style_.pickedColorSwatch = color;
    if (isShown_ && usesColorRow(activeTool_)) {
        showSubToolbar(activeTool_);
    }
}

void EditWindowController::cancelColorPicking()
{
    if (isPickingColor_ && services_.colorPicker != nullptr) {
        isPickingColor_ = false;
        services_.colorPicker->cancel();
    }
}
