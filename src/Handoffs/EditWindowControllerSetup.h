#pragma once

#include "Utilities/PointImage.h"

#include <QPointer>
#include <QRectF>

#include <functional>
#include <optional>

class QScreen;
class SelectionView;

// Everything a capture session hands to the in-place editor it builds over a
// finished selection.
struct EditWindowControllerSetup {
    // Global display coordinates: points, origin at the primary display's top left.
    QRectF captureRect;
    QScreen* screen = nullptr;
    // Global screen coordinates: points, origin at the primary display's bottom left.
    QRectF selectionRect;
    // The selection view's own y-up points.
    QRectF selectionViewRect;
    // The editor builds its canvas and chrome inside this view.
    QPointer<SelectionView> hostSelectionView;
    // The frozen snapshot of the selection's display, when there is one.
    std::optional<PointImage> preSnapshot;
    // An image opened for editing (its crop starts as the whole image).
    std::optional<PointImage> overrideBaseImage;
    // A clicked window's image.
    std::optional<PointImage> windowBaseImage;
    bool isWindowCapture = false;
    // Passed on unchanged from the session's owner; either may be empty.
    std::function<void(const QRectF& screenRect, QScreen* screen)> onRecordingSelection;
    std::function<void()> onRequestFocusReturn;
    bool keepsHostWindowAcrossSpaces = false;
    // The flattened result, or nothing when the editor ends without one.
    std::function<void(std::optional<PointImage>)> onComplete;
};
