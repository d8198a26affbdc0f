#pragma once

#include "Editor/Annotations/Annotation.h"
#include "Editor/Canvas/HandleDragState.h"
#include "Editor/Canvas/ResizeAnchor.h"
#include "Editor/Canvas/SelectionAction.h"

#include <QPointF>
#include <QRectF>

#include <optional>
#include <utility>

class QPainter;

// Where the frame, handles and action buttons of a single selected
// annotation sit, how a point is matched to them, and how they are drawn.
// Computed afresh from the annotation on every use (canvas points, y up).
namespace SelectionChrome {

constexpr double frameMargin = 6;

// The point turned with the annotation about the centre of its boundingRect.
QPointF rotated(QPointF point, const Annotation& annotation);
// boundingRect grown by the frame margin.
QRectF frameRect(const Annotation& annotation);
// The top-right corner of the frame, turned with the annotation.
QPointF cornerPoint(const Annotation& annotation);
bool isResizable(const Annotation& annotation);
QPointF anchorPosition(const Annotation& annotation, ResizeAnchor anchor);
QPointF rotationHandleCenter(const Annotation& annotation);
QPointF rotationConnectorStart(const Annotation& annotation);

std::optional<QPointF> tipHandleCenter(const Annotation& annotation);
std::optional<QPointF> textCalloutHandleCenter(const Annotation& annotation);
std::optional<QPointF> secondTextCalloutHandleCenter(const Annotation& annotation);
std::optional<QPointF> arrowStartHandleCenter(const Annotation& annotation);
std::optional<QPointF> arrowEndHandleCenter(const Annotation& annotation);
std::optional<QPointF> curveHandleCenter(const Annotation& annotation);
std::optional<QPointF> magnifierSourceHandleCenter(const Annotation& annotation);

QRectF deleteButtonRect(const Annotation& annotation);
std::optional<QRectF> editButtonRect(const Annotation& annotation);
// (down, up) for a badge, (out, in) for a magnifier.
std::optional<std::pair<QRectF, QRectF>> numberButtonRects(const Annotation& annotation);
std::optional<std::pair<QRectF, QRectF>> zoomButtonRects(const Annotation& annotation);

std::optional<SelectionAction> hitTestAction(const Annotation& annotation, QPointF point);
std::optional<HandleDragState::Kind> hitTestHandle(const Annotation& annotation, QPointF point);

// The axis-aligned box the marquee and the eraser test against.
QRectF selectionBounds(const Annotation& annotation);

// The dashed frame, turned with the annotation.
void drawOutline(const Annotation& annotation, QPainter& painter);
// Frame, handles and buttons.
void drawHandles(const Annotation& annotation, QPainter& painter);

} // namespace SelectionChrome
