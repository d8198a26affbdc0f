#pragma once

#include "Utilities/PointImage.h"

#include <QRectF>

#include <optional>

// A shown in-place editor's state, parked by the capture session while the
// user looks at another history image or suspends the edit, and handed back
// unchanged. The session reads only the geometry and the opened image; the
// editor keeps the rest (canvas, undo history, beautify, crop, window capture
// preparation) in a subclass of its own.
struct EditWindowRestorableState {
    virtual ~EditWindowRestorableState() = default;

    QRectF captureRect;
    QRectF selectionRect;
    QRectF selectionViewRect;
    std::optional<PointImage> overrideBaseImage;
};
