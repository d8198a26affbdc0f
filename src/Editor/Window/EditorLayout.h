#pragma once

#include "Utilities/ImageRotation.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// The editor's geometry, in the host selection view's y-up points: the
// canvas size for a selection, where the two toolbar strips go, and how an
// override image's crop and the annotations follow a moved selection.
namespace EditorLayout {

inline constexpr double margin = 8;

// The canvas's unrotated size for a selection size: the selection itself for
// a screen capture; for an image, the selection's width and the image's
// aspect ratio (so the canvas may be taller than the selection and scroll).
QSizeF canvasContentSize(
    QSizeF requested, std::optional<QSizeF> imageSize, ImageRotation rotation, double presentationScale);

// The primary strip: 8 below the selection, right edges aligned; above it
// when there is no room below; clamped into the bounds.
QRectF toolbarRect(const QRectF& bounds, const QRectF& outer, QSizeF size, double topSafeInset);
// The side strip: right of the selection (left of it when there is no room),
// bottom edges aligned, moved above or below the primary strip it overlaps.
QRectF sideToolbarRect(const QRectF& bounds, const QRectF& outer, QSizeF size, std::optional<QRectF> avoiding);

// The image-point transform of a rotation: displayed = map(stored).
QRectF rotatedRect(const QRectF& rect, QSizeF imageSize, ImageRotation rotation);
QRectF unrotatedRect(const QRectF& rect, QSizeF imageSize, ImageRotation rotation);

// The crop of an override image after the selection moved from oldSelection
// to newSelection; nothing when it stays as it is.
std::optional<QRectF> movedCrop(const QRectF& crop, QSizeF imageSize, ImageRotation rotation,
    const QRectF& oldSelection, const QRectF& newSelection);

// How far to move a screen capture's annotations so that they stay put on the
// screen when the selection's origin moves.
QPointF screenAnnotationOffset(QPointF oldOrigin, QPointF newOrigin, ImageRotation rotation, double presentationScale);

} // namespace EditorLayout
