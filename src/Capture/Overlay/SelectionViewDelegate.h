#pragma once

#include "Capture/Overlay/SelectionStartReason.h"
#include "Capture/Screen/DetectedWindow.h"

#include <QRectF>

#include <optional>

class SelectionView;

// What a selection view tells its capture session. Rectangles are in the
// view's own y-up points. The session outlives its views or clears itself
// from them first.
class SelectionViewDelegate {
public:
    virtual ~SelectionViewDelegate() = default;

    virtual void selectionDidStart(SelectionStartReason reason) = 0;
    virtual void selectionDidChange(const QRectF& rect, SelectionView* view) = 0;
    virtual void selectionDidComplete(
        const QRectF& rect, SelectionView* view, bool isWindowSelection, std::optional<quint32> windowID)
        = 0;
    virtual void selectionDidHoverWindow(const std::optional<DetectedWindow>& window) = 0;
    virtual void selectionDidDoubleClickInsideSelection(SelectionView* view) = 0;
    virtual void selectionMaskDidDoubleClick(SelectionView* view) = 0;
};
