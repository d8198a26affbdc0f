#pragma once

#include "Editor/Canvas/EditCanvasRestorableState.h"
#include "Handoffs/EditWindowRestorableState.h"

#include <QString>

#include <memory>
#include <optional>

class WindowCapturePreparation;

// A parked edit as the editor keeps it: the session's part plus the canvas,
// the crop of an opened image, the beautify choice, the selection's limits
// and the window capture that may still be arriving.
struct EditorParkedState final : EditWindowRestorableState {
    struct BeautifyState {
        bool isActive = false;
        std::optional<QString> presetID;
        double shadowSize = 24;
    };

    EditCanvasRestorableState canvasState;
    BeautifyState beautifyState;
    std::optional<QRectF> overrideBaseImageCropRect;
    std::optional<QRectF> selectionAdjustmentBounds;
    std::shared_ptr<WindowCapturePreparation> windowCapturePreparation;
};
