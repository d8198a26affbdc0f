#pragma once

#include "Editor/Canvas/HandleDragState.h"
#include "Utilities/PointImage.h"

#include <QRectF>

#include <functional>
#include <optional>

// One step of a handle drag: the dragged annotation recomputed from its value
// at mouse-down and the pointer, never from the previous step.
namespace HandleDrag {

enum class ResizeConstraint { free, keepAspectRatio, square };

struct Context {
    QRectF bounds; // the canvas bounds
    bool shift = false;
    // The base image a resized mosaic is re-rendered from.
    std::function<std::optional<PointImage>()> baseImage;
};

// The new value, or nothing to keep the previous step's value.
std::optional<AnnotationPtr> step(const HandleDragState& state, QPointF mouse, const Context& context);

// A rectangle turned by rotation about its centre, resized by dragging the
// anchor to the pointer along its own axes while the opposite side stays put.
QRectF resizedRotatedRect(
    const QRectF& rect, double rotation, ResizeAnchor anchor, QPointF pointer, ResizeConstraint constraint);

} // namespace HandleDrag
