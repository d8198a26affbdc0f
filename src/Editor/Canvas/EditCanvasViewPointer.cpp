/*
 * Turns pointer and key events into hover feedback on the canvas: highlighted annotation, emoji
 * and marker previews, and cursor shape. Pointer positions are first converted to canvas
 * coordinates, then hoverMoved passes them through the highlight, the previews and finally the
 * cursor. The cursor step comes last because it can withdraw the marker preview when a handle of
 * the host selection lies under the pointer. Key presses go to undo, redo, clipboard, nudge and
 * delete handlers in turn, and unclaimed ones fall through to QWidget.
 */
#include "Editor/Canvas/EditCanvasView.h"

#include "Capture/Overlay/SelectionView.h"
#include "Editor/Canvas/CanvasCursors.h"
#include "Editor/Canvas/EditableTextField.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

// Opposite corners share one diagonal cursor, since dragging either moves along the same axis. The
// switch has no default, so the final return is reached only by a value outside the listed
// anchors.
Qt::CursorShape resizeCursor(ResizeAnchor anchor)
{
    switch (anchor) {
    case ResizeAnchor::topLeft:
    case ResizeAnchor::bottomRight:
        return Qt::SizeFDiagCursor;
    case ResizeAnchor::topRight:
    case ResizeAnchor::bottomLeft:
        return Qt::SizeBDiagCursor;
    case ResizeAnchor::top:
    case ResizeAnchor::bottom:
        return Qt::SizeVerCursor;
    case ResizeAnchor::left:
    case ResizeAnchor::right:
        return Qt::SizeHorCursor;
    }
    return Qt::ArrowCursor;
}

// Qt reports a modifier pressed on its own as a key event with its own key code, which is what is
// tested here, not the modifier flags of another key.
bool isModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
        || key == Qt::Key_Super_L || key == Qt::Key_Super_R;
}

} // namespace

// --- Hover ---

void EditCanvasView::enterEvent(QEnterEvent* event)
{
    hoverMoved(canvasPoint(event->position()));
}

void EditCanvasView::hoverMoved(QPointF p)
{
    // The bounds test comes first, so an annotation reaching past the canvas edge is not
    // highlighted from outside.
    if (canShowHoverHighlight() && bounds().contains(p)) {
        setHoveredAnnotationIndex(topmostAnnotationIndex(p));
    } else if (hoveredAnnotationIndex_) {
        hoveredAnnotationIndex_.reset();
        update();
    }
    updateEmojiPreview(p);
    updateMarkerPreview(p);
    updateCursor(p);
}

void EditCanvasView::leaveEvent(QEvent*)
{
    if (hoveredAnnotationIndex_) {
        hoveredAnnotationIndex_.reset();
        update();
    }
    // Cleared by hand because updateEmojiPreview ignores points outside the canvas and would keep
    // the last one.
    if (emojiPreviewPoint_) {
        emojiPreviewPoint_.reset();
        update();
    }
    updateMarkerPreview(std::nullopt);
    // The pointer can leave the canvas and still be on a host selection handle, so the handle
    // cursor is tried before falling back to the arrow.
    if (const auto pointer = pointerLocation(); pointer && applyHostHandleCursor(*pointer)) {
        return;
    }
    setCursor(Qt::ArrowCursor);
}

void EditCanvasView::updateEmojiPreview(QPointF p)
{
    if (activeTool_ == EditTool::emoji && currentEmoji_) {
        if (!bounds().contains(p)) {
            return;
        }
        // An empty optional differs from every point, so the first hover always repaints; later
        // ones repaint only on movement.
        if (emojiPreviewPoint_ != p) {
            emojiPreviewPoint_ = p;
            update();
        }
    } else if (emojiPreviewPoint_) {
        emojiPreviewPoint_.reset();
        update();
    }
}

// The width is six times the line width capped at 8, while the height keeps growing. Line width 1
// gives 6 by 6, and line width 4 gives 8 by 24, both centred on p.
QRectF EditCanvasView::markerPreviewRect(QPointF p, double width) const
{
    const double w = std::min(6 * width, 8.0);
    const double h = 6 * width;
    return QRectF(p.x() - w / 2, p.y() - h / 2, w, h);
}

void EditCanvasView::updateCanvasRect(const QRectF& canvasRect)
{
    // toAlignedRect rounds outwards to whole pixels, so partly covered edge pixels are repainted
    // too.
    update(canvasTransform().toWidget().mapRect(canvasRect).toAlignedRect());
}

// Works out where the preview should be, if anywhere, and repaints just the old and new spots.
// Passing nullopt, a point outside the canvas or another active tool hides it.
void EditCanvasView::updateMarkerPreview(std::optional<QPointF> p)
{
    std::optional<QPointF> candidate;
    if (activeTool_ == EditTool::marker && p && bounds().contains(*p)) {
        candidate = p;
    }
    std::optional<QPointF> next;
    if (dragState_ || handleDragState_ || activeTextField_ || !candidate) {
        next.reset();
    } else if (currentMarkerPoints_) {
        next = candidate;
    } else if (!hitTestSelectionAction(*candidate) && !hitTestSelectionHandle(*candidate)
        && !topmostAnnotationIndex(*candidate)) {
        next = candidate;
    }
    if (next == markerPreviewPoint_) {
        return;
    }
    // The old spot has to be invalidated before the point is overwritten. The margin of 2 covers
    // the outline: a pen of width 2 reaches 1 to each side of a path inset by 0.5, so it spills
    // 0.5 past the rectangle.
    if (markerPreviewPoint_) {
        updateCanvasRect(markerPreviewRect(*markerPreviewPoint_, currentMarkerLineWidth_).adjusted(-2, -2, 2, 2));
    }
    markerPreviewPoint_ = next;
    if (next) {
        updateCanvasRect(markerPreviewRect(*next, currentMarkerLineWidth_).adjusted(-2, -2, 2, 2));
    }
}

void EditCanvasView::drawMarkerPreview(QPainter& painter) const
{
    if (activeTool_ != EditTool::marker || !markerPreviewPoint_) {
        return;
    }
    const QRectF rect = markerPreviewRect(*markerPreviewPoint_, currentMarkerLineWidth_).adjusted(0.5, 0.5, -0.5, -0.5);
    // The inset takes 1 off each dimension, so a line width of 0.1 gives 0.6 - 1 = -0.4 and
    // nothing is drawn. Written as a negated comparison, the test also rejects NaN.
    if (!(rect.width() > 0) || !(rect.height() > 0)) {
        return;
    }
    // Half the shorter side gives fully rounded ends: at line width 4 the inset rectangle is 7 by
    // 23 and the radius 3.5.
    const double radius = std::min(rect.width() / 2, rect.height() / 2);
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.save();
    // The wide light stroke goes down first and the narrow dark one on top, leaving a light rim on
    // both sides so the outline shows on dark and light content.
    painter.strokePath(path, QPen(QColor::fromRgbF(1, 1, 1, 0.55f), 2));
    painter.strokePath(path, QPen(QColor::fromRgbF(0.3f, 0.3f, 0.3f, 0.6f), 1));
    painter.restore();
}

// --- Cursors ---

bool EditCanvasView::applyHostHandleCursor(QPointF canvasPoint)
{
    // Returns true only when it has set a cursor; on false the cursor is untouched and the caller
    // must choose one.
    SelectionView* host = hostSelectionView_;
    if (!host || host->state() != SelectionView::State::selected || !host->selectionInteractionEnabled()) {
        return false;
    }
    const auto rect = host->currentSelectionRect();
    if (!rect) {
        return false;
    }
    // The host tests handles in its own view coordinates, so the point travels from canvas to
    // widget, to global, to host widget and then to host view.
    const QPointF global = mapToGlobal(canvasTransform().toWidget().map(canvasPoint));
    const QPointF hostPoint = host->viewPoint(host->mapFromGlobal(global));
    const auto handle = SelectionView::hitTestHandle(hostPoint, *rect, SelectionView::handleHitSize);
    if (!handle) {
        return false;
    }
    setCursor(SelectionView::cursorForHandle(*handle));
    return true;
}

// The first match wins, so the order of the checks is the priority: host handle, open text field,
// eraser, selection action, selection handle, annotation, then the tool cursors.
void EditCanvasView::updateCursor(QPointF p)
{
    if (applyHostHandleCursor(p)) {
        if (!currentMarkerPoints_) {
            updateMarkerPreview(std::nullopt);
        }
        return;
    }
    if (activeTextField_) {
        return;
    }
    // Checked before the hit tests, so the eraser cursor stays put over annotations instead of
    // becoming an open hand.
    if (activeTool_ == EditTool::eraser) {
        setCursor(CanvasCursors::eraser());
        return;
    }
    if (hitTestSelectionAction(p)) {
        setCursor(Qt::PointingHandCursor);
        return;
    }
    if (const auto handle = hitTestSelectionHandle(p)) {
        setCursor(handle->tag == HandleDragState::KindTag::resize ? resizeCursor(handle->anchor) : Qt::OpenHandCursor);
        return;
    }
    if (topmostAnnotationIndex(p)) {
        setCursor(Qt::OpenHandCursor);
        return;
    }
    if (activeTool_ == EditTool::magnifier) {
        setCursor(CanvasCursors::magnifier());
        return;
    }
    if (activeTool_ == EditTool::emoji && currentEmoji_) {
        setCursor(CanvasCursors::plus());
        return;
    }
    setCursor(Qt::ArrowCursor);
}

// Recomputes hover state without a pointer event, for when the canvas changes under a still
// pointer, as after a text edit ends.
void EditCanvasView::refreshCursorAtCurrentLocation()
{
    const auto p = pointerLocation();
    if (!p) {
        updateMarkerPreview(std::nullopt);
        return;
    }
    // Runs before the bounds check so that a pointer outside the canvas also clears the marker
    // preview.
    updateMarkerPreview(*p);
    if (!bounds().contains(*p)) {
        if (hoveredAnnotationIndex_) {
            hoveredAnnotationIndex_.reset();
            update();
        }
        return;
    }
    if (canShowHoverHighlight()) {
        setHoveredAnnotationIndex(topmostAnnotationIndex(*p));
    } else if (hoveredAnnotationIndex_) {
        hoveredAnnotationIndex_.reset();
        update();
    }
    updateCursor(*p);
}

// --- Keys ---

void EditCanvasView::keyPressEvent(QKeyEvent* event)
{
    if (isModifierKey(event->key())) {
        // Repaints at once so a shape being drawn can react to the modifier without waiting for
        // the pointer to move.
        if (shapeStart_
            && (activeTool_ == EditTool::rectangle || activeTool_ == EditTool::ellipse || activeTool_ == EditTool::arrow
                || activeTool_ == EditTool::line)) {
            update();
        }
        QWidget::keyPressEvent(event);
        return;
    }
    // Evaluation stops at the first handler that returns true. A shortcut that matches but has no
    // effect returns false, so the event stays available to the later handlers and the base class.
    if (undoFromKeyboard(*event) || redoFromKeyboard(*event) || handleAnnotationClipboardShortcutFromKeyboard(*event)
        || nudgeSelectedAnnotationFromKeyboard(*event) || deleteSelectedAnnotationFromKeyboard(*event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void EditCanvasView::keyReleaseEvent(QKeyEvent* event)
{
    if (isModifierKey(event->key()) && shapeStart_) {
        update();
    }
    QWidget::keyReleaseEvent(event);
}

bool EditCanvasView::undoFromKeyboard(const QKeyEvent& event)
{
    // A supplied matcher replaces the default Ctrl+Z entirely. The comparison is exact apart from
    // the keypad flag, so Ctrl+Shift+Z fails here and is left for redo.
    const bool matches = undoShortcutMatches
        ? undoShortcutMatches(event)
        : event.key() == Qt::Key_Z && (event.modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    return matches && undo();
}

bool EditCanvasView::redoFromKeyboard(const QKeyEvent& event)
{
    const bool matches = redoShortcutMatches ? redoShortcutMatches(event)
                                             : event.key() == Qt::Key_Z
            && (event.modifiers() & ~Qt::KeypadModifier) == (Qt::ControlModifier | Qt::ShiftModifier);
    return matches && redo();
}
