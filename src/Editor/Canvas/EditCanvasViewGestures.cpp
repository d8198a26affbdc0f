/*
 * Turns mouse input into changes of the selection and the annotation list. A press decides what
 * the gesture is and stores its state in an optional member; drag updates that state, and release
 * commits or drops it and clears it. Gestures that change existing annotations take a snapshot at
 * press and make it an undo step once something really changes, while new annotations record undo
 * just before they are added. Edits put new objects into the list instead of altering shared ones,
 * which dragging from the originals and the cached drawing layers both depend on.
 */
#include "Editor/Canvas/EditCanvasView.h"

#include "Editor/Annotations/ArrowAnnotation.h"
#include "Editor/Annotations/EllipseAnnotation.h"
#include "Editor/Annotations/LineAnnotation.h"
#include "Editor/Annotations/MagnifierAnnotation.h"
#include "Editor/Annotations/MarkerAnnotation.h"
#include "Editor/Annotations/MosaicAnnotation.h"
#include "Editor/Annotations/MosaicTool.h"
#include "Editor/Annotations/NumberAnnotation.h"
#include "Editor/Annotations/PenAnnotation.h"
#include "Editor/Annotations/RectAnnotation.h"
#include "Editor/Annotations/ShapeDrawing.h"
#include "Editor/Annotations/SpotlightAnnotation.h"
#include "Editor/Annotations/TextAnnotation.h"
#include "Editor/Canvas/CanvasCursors.h"
#include "Editor/Canvas/EditableTextField.h"
#include "Editor/Canvas/HandleDrag.h"
#include "Editor/Canvas/SelectionChrome.h"

#include <QCoreApplication>
#include <QLineF>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QScrollArea>

#include <algorithm>
#include <cmath>

namespace {

// Used when no seed has been picked for the shape. Being fixed, it gives the same rough outline on
// every repaint.
constexpr std::uint64_t previewSeed = 0xC0DEC0DEC0DEC0DEULL;
// These limits are in canvas units and keep a slip of the hand from leaving a tiny annotation.
// Shapes and lines must exceed theirs, so a rectangle exactly 2 wide is dropped, while a magnifier
// radius of exactly 16 is accepted.
constexpr double minimumShapeExtent = 2;
constexpr double minimumLineLength = 5;
constexpr double minimumMagnifierRadius = 16;
constexpr double calloutTipDistance = 18;

// Lists the tools whose gesture lives in shapeStart_ and shapeCurrent_. A tool added here also
// needs a case in startToolGesture and finishToolGesture.
bool isShapeTool(EditTool tool)
{
    switch (tool) {
    case EditTool::spotlight:
    case EditTool::mosaic:
    case EditTool::magnifier:
    case EditTool::rectangle:
    case EditTool::ellipse:
    case EditTool::arrow:
    case EditTool::line:
        return true;
    default:
        return false;
    }
}

} // namespace

// --- Qt events ---

void EditCanvasView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    press(canvasPoint(event->position()), event->modifiers(), 1);
}

void EditCanvasView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // Qt sends this event in place of the second press, and a release still follows. It therefore
    // has to start a complete gesture like any press, with the click count as the one difference.
    press(canvasPoint(event->position()), event->modifiers(), 2);
}

void EditCanvasView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = canvasPoint(event->position());
    if (event->buttons() & Qt::LeftButton) {
        // Handle drags are dealt with here because they need the Shift state of each move, which
        // drag does not receive.
        if (handleDragState_) {
            setHoveredAnnotationIndex(std::nullopt);
            updateMarkerPreview(p);
            // The snapshot from the press becomes an undo step with the first move. Unlike a body
            // drag, a handle has no distance to overcome first.
            commitPendingUndo();
            applyHandleDrag(*handleDragState_, p, event->modifiers().testFlag(Qt::ShiftModifier));
            return;
        }
        drag(p);
        return;
    }
    hoverMoved(p);
}

void EditCanvasView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    release(canvasPoint(event->position()), event->modifiers());
}

void EditCanvasView::wheelEvent(QWheelEvent* event)
{
    // With one of these images showing, the wheel goes to the viewport of the nearest enclosing
    // scroll area. If there is none, the base handler is not called either.
    if (previewImage_ || overrideBaseImage_) {
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
                QCoreApplication::sendEvent(scroll->viewport(), event);
                return;
            }
        }
        return;
    }
    QWidget::wheelEvent(event);
}

// --- Mouse-down ---

void EditCanvasView::press(QPointF p, Qt::KeyboardModifiers modifiers, int clickCount)
{
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    // On macOS Qt reports the Command key as ControlModifier.
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    setHoveredAnnotationIndex(std::nullopt);

    const auto finish = [this, p] { updateMarkerPreview(p); };

    // Action buttons come before everything else, as they may lie over other annotations. With
    // Shift or Control held they are passed over, so that the press can extend the selection
    // instead.
    if (!shift && !command && primarySelectedIndex_) {
        if (const auto action = hitTestSelectionAction(p)) {
            // Open text is committed before the list is changed, here and in the branches below,
            // so that the edit ends up in the list and in any snapshot taken afterwards.
            commitActiveTextEditing();
            performSelectionAction(*action);
            finish();
            return;
        }
    }
    // Placed ahead of the handle and annotation tests, so pressing on an annotation starts erasing
    // and doesn't select or move it.
    if (activeTool_ == EditTool::eraser) {
        commitActiveTextEditing();
        setSelectedIndexes({}, std::nullopt);
        eraserSelection_ = EraserSelection { p, p, false };
        // Taken in case something gets erased; release throws it away if nothing was.
        captureUndoForPending();
        setCursor(CanvasCursors::eraser());
        update();
        updateMarkerPreview(p);
        return;
    }
    // Shift is let through here, since applyHandleDrag uses it as a constraint. Control leaves the
    // press to the selection code below.
    if (!command && primarySelectedIndex_) {
        if (const auto kind = hitTestSelectionHandle(p)) {
            commitActiveTextEditing();
            const int index = *primarySelectedIndex_;
            const AnnotationPtr original = annotations_[index];
            const QRectF box = original->boundingRect();
            const QPointF c(box.x() + box.width() / 2, box.y() + box.height() / 2);
            // Keeps the original annotation, the angle from its center to the pointer and its
            // rotation at press, so each step can be worked out from the start and rounding does
            // not build up. A press straight to the right of the center gives angle 0.
            handleDragState_ = HandleDragState { *kind, index, original, p, std::atan2(p.y() - c.y(), p.x() - c.x()),
                original->rotation() };
            captureUndoForPending();
            setCursor(Qt::ClosedHandCursor);
            finish();
            return;
        }
    }
    if (const auto hit = topmostAnnotationIndex(p)) {
        const int i = *hit;
        commitActiveTextEditing();
        // With a modifier the press toggles the annotation and starts no drag. Adding it makes it
        // the primary one; taking it out leaves the selection without a primary.
        if (shift || command) {
            std::set<int> selection = validSelectedIndexes();
            std::optional<int> primary;
            if (selection.contains(i)) {
                selection.erase(i);
            } else {
                selection.insert(i);
                primary = i;
            }
            setSelectedIndexes(selection, primary);
            refreshCursorAtCurrentLocation();
            finish();
            return;
        }
        // The first click of a double click has already selected the text, so the second finds it
        // as the sole selection and opens it for editing.
        if (clickCount >= 2 && selectedIndexes_.size() == 1 && selectedIndexes_.contains(i)
            && dynamic_cast<const TextAnnotation*>(annotations_[i].get())) {
            reEditTextAnnotation(i);
            finish();
            return;
        }
        const std::set<int> valid = validSelectedIndexes();
        // Pressing a member of a larger selection keeps the group together, so that it can be
        // dragged as one. If no drag follows, release narrows the selection to this annotation.
        if (!(valid.contains(i) && valid.size() > 1)) {
            setSelectedIndexes({ i }, i);
        } else {
            setSelectedIndexes(valid, i);
        }
        // Holds the annotations as they were at press. Every move is computed from these and not
        // from the previous step.
        DragState state { i, p, {}, false };
        for (const int index : validSelectedIndexes()) {
            state.originals[index] = annotations_[index];
        }
        dragState_ = std::move(state);
        captureUndoForPending();
        setCursor(Qt::ClosedHandCursor);
        finish();
        return;
    }
    // Must be read before the commit on the next line, which can end the editing session.
    const bool wasEditing = activeTextField_ != nullptr;
    commitActiveTextEditing();
    if (activeTool_ != EditTool::none) {
        // Control with a tool active does nothing on empty canvas beyond committing text; the
        // selection stays.
        if (!command) {
            setSelectedIndexes({}, std::nullopt);
            startToolGesture(p, wasEditing);
        }
    } else {
        // With Shift or Control the marquee adds to the current selection; otherwise it starts
        // from an empty one.
        marqueeSelection_
            = MarqueeSelection { p, p, (shift || command) ? validSelectedIndexes() : std::set<int>(), false };
        setSelectedIndexes(marqueeSelection_->initialIndexes, std::nullopt);
        setFocus(Qt::MouseFocusReason);
    }
    finish();
}

// Returns whether the action did anything. Deleting and text editing go to their own methods; the
// number and zoom actions need exactly one selected annotation and work on a copy of it.
bool EditCanvasView::performSelectionAction(SelectionAction action)
{
    switch (action) {
    case SelectionAction::deleteAnnotation:
        return deleteSelectedAnnotation();
    case SelectionAction::editText:
        if (primarySelectedIndex_ && *primarySelectedIndex_ < static_cast<int>(annotations_.size())
            && dynamic_cast<const TextAnnotation*>(annotations_[*primarySelectedIndex_].get())) {
            reEditTextAnnotation(*primarySelectedIndex_);
            return true;
        }
        return false;
    default:
        break;
    }
    const auto index = singleSelectedIndex();
    if (!index) {
        return false;
    }
    const AnnotationPtr old = annotations_[*index];
    AnnotationPtr changed = old;
    if (const auto* badge = dynamic_cast<const NumberAnnotation*>(old.get())) {
        if (action == SelectionAction::numberUp || action == SelectionAction::numberDown) {
            auto edited = std::make_shared<NumberAnnotation>(*badge);
            // Numbers stop at 1: lowering a 1 gives 1 again, and the comparison below then ends
            // the action without an undo step.
            edited->number = action == SelectionAction::numberUp ? badge->number + 1 : std::max(1, badge->number - 1);
            changed = edited;
        }
    } else if (const auto* magnifier = dynamic_cast<const MagnifierAnnotation*>(old.get())) {
        if (action == SelectionAction::zoomIn || action == SelectionAction::zoomOut) {
            auto edited = std::make_shared<MagnifierAnnotation>(*magnifier);
            // Moves in steps of 0.5 between 1 and 6, so 2 becomes 2.5 and 6 stays 6.
            edited->zoom = std::clamp(magnifier->zoom + (action == SelectionAction::zoomIn ? 0.5 : -0.5), 1.0, 6.0);
            changed = edited;
        }
    }
    // Also catches an action that doesn't fit the annotation's type, since changed then still
    // points to the old object.
    if (annotationsEqualEnough(*old, *changed)) {
        return false;
    }
    // Has to come before the write, or the undo step would already contain the new value.
    recordUndo();
    annotations_[*index] = changed;
    syncNumberCounterAfterMutation(*old, *changed);
    update();
    return true;
}

// Draws again on zero, so a seed from here is never zero.
std::uint64_t EditCanvasView::randomRoughSeed()
{
    std::uint64_t seed = 0;
    while (seed == 0) {
        seed = QRandomGenerator::global()->generate64();
    }
    return seed;
}

// Sets up the state that drag and release look for; which member is set decides the path they
// take. wasEditing tells whether this press also closed a text field.
void EditCanvasView::startToolGesture(QPointF p, bool wasEditing)
{
    switch (activeTool_) {
    case EditTool::pen:
        // Starting with the pressed point means that a click without movement is still a stroke
        // and is added on release.
        currentPenPoints_ = std::vector<QPointF> { p };
        break;
    case EditTool::marker:
        currentMarkerPoints_ = std::vector<QPointF> { p };
        updateMarkerPreview(p);
        break;
    case EditTool::spotlight:
    case EditTool::mosaic:
    case EditTool::arrow:
    case EditTool::line:
        shapeStart_ = p;
        shapeCurrent_ = p;
        shapeRoughSeed_.reset();
        break;
    case EditTool::magnifier:
        shapeStart_ = p;
        shapeCurrent_ = p;
        shapeRoughSeed_.reset();
        // Resolved once at press, then shared by the previews and the finished annotation, so
        // moves don't have to produce the image again.
        magnifierBaseImage_ = resolveBaseImageForEditing();
        break;
    case EditTool::rectangle:
    case EditTool::ellipse:
        shapeStart_ = p;
        shapeCurrent_ = p;
        // Chosen at press and kept until release, so the rough outline seen while dragging is the
        // one that gets added.
        shapeRoughSeed_ = randomRoughSeed();
        break;
    case EditTool::numbered:
        pendingNumberCreate_ = PendingNumberCreate { p, p };
        break;
    case EditTool::text:
        pendingTextCreate_ = PendingTextCreate { p, p, wasEditing };
        break;
    case EditTool::emoji:
        // Stamping is complete at press. No gesture state is left behind, so the drag and the
        // release that follow have nothing to do.
        if (stampCurrentEmoji(p) && onEmojiStamped) {
            onEmojiStamped();
        }
        break;
    case EditTool::none:
    case EditTool::eraser:
    case EditTool::scrollCapture:
        break;
    }
    update();
}

// --- Mouse-dragged ---

void EditCanvasView::drag(QPointF p)
{
    setHoveredAnnotationIndex(std::nullopt);
    updateMarkerPreview(p);
    if (dragState_) {
        // Measured from the press and not from the last move, to go with the stored originals.
        const QPointF d = p - dragState_->startMouse;
        if (!dragState_->didDrag) {
            // Below the threshold the press still counts as a click: nothing moves and no undo
            // step is made. Once it has been passed, didDrag stays set, so a drag can also be
            // brought back close to its start.
            if (std::hypot(d.x(), d.y()) < dragThreshold) {
                return;
            }
            dragState_->didDrag = true;
            commitPendingUndo();
        }
        bool wrote = false;
        for (const auto& [index, original] : dragState_->originals) {
            // Skips originals whose index no longer exists, should the list have become shorter
            // during the drag.
            if (index < static_cast<int>(annotations_.size())) {
                annotations_[index] = annotationForBodyDrag(original, d);
                wrote = true;
            }
        }
        if (wrote) {
            update();
        }
        return;
    }
    if (eraserSelection_) {
        eraserSelection_->current = p;
        // The copy is passed by reference and written back, which is how a didDelete set inside
        // eraseAnnotations reaches the next move.
        EraserSelection selection = *eraserSelection_;
        eraseAnnotations(spannedRect(selection.start, p), selection);
        eraserSelection_ = selection;
        update();
        return;
    }
    if (marqueeSelection_) {
        updateMarqueeSelection(p);
        return;
    }
    if (pendingNumberCreate_) {
        pendingNumberCreate_->current = p;
        update();
        return;
    }
    if (pendingTextCreate_) {
        // A callout follows the pointer with its tip. For plain text, moving past the threshold
        // calls the insertion off, and the release then finds no pending text to open.
        if (currentTextCallout_) {
            pendingTextCreate_->current = p;
            update();
        } else if (QLineF(p, pendingTextCreate_->start).length() >= dragThreshold) {
            pendingTextCreate_.reset();
        }
        return;
    }
    if (currentPenPoints_) {
        appendStrokePoint(p, currentPenPoints_);
        update();
    } else if (currentMarkerPoints_) {
        appendStrokePoint(p, currentMarkerPoints_);
        // The tool is checked as well, so a start point left from another tool's gesture is not
        // extended.
        update();
    } else if (shapeStart_ && isShapeTool(activeTool_)) {
        shapeCurrent_ = p;
        update();
    }
}

// Thins out the stroke by skipping points less than 1 unit from the last one kept. Slow movement
// is not lost: steps of 0.6 in one direction skip the first point and keep the second, at 1.2.
void EditCanvasView::appendStrokePoint(QPointF p, std::optional<std::vector<QPointF>>& points)
{
    if (!points) {
        return;
    }
    if (!points->empty() && QLineF(points->back(), p).length() < 1) {
        return;
    }
    points->push_back(p);
}

void EditCanvasView::applyHandleDrag(const HandleDragState& state, QPointF currentMouse, bool shift)
{
    if (state.index >= static_cast<int>(annotations_.size())) {
        return;
    }
    // The base image is passed as a function, so it is resolved only if the step asks for it.
    const HandleDrag::Context context { bounds(), shift, [this] { return resolveBaseImageForEditing(); } };
    // A step without a result leaves the annotation as the previous move made it.
    if (const auto value = HandleDrag::step(state, currentMouse, context)) {
        annotations_[state.index] = *value;
    }
    update();
}

void EditCanvasView::updateMarqueeSelection(QPointF p)
{
    if (!marqueeSelection_) {
        return;
    }
    // Until the threshold is passed the press remains a click. Release also comes through here, so
    // a jump straight from press to release still selects what lies between.
    if (!marqueeSelection_->didDrag) {
        if (QLineF(p, marqueeSelection_->start).length() < dragThreshold) {
            return;
        }
        confirmDoubleClickBaseline_.reset();
    }
    marqueeSelection_->current = p;
    marqueeSelection_->didDrag = true;
    const QRectF rect = spannedRect(marqueeSelection_->start, p);
    // Begins again from the selection at press on every move, so annotations the marquee no longer
    // touches drop out while those selected earlier stay.
    std::set<int> selection = marqueeSelection_->initialIndexes;
    for (int i = 0; i < static_cast<int>(annotations_.size()); ++i) {
        if (SelectionChrome::selectionBounds(*annotations_[i]).intersects(rect)) {
            selection.insert(i);
        }
    }
    setSelectedIndexes(selection, std::nullopt);
    update();
}

// Removes every annotation whose selection bounds touch the rectangle. It is called for each move
// with the whole area since the press, and what is gone stays gone even if the rectangle shrinks
// again.
void EditCanvasView::eraseAnnotations(const QRectF& rect, EraserSelection& selection)
{
    if (rect.width() < 1 && rect.height() < 1) {
        return;
    }
    // A degenerate rectangle still touches what it crosses.
    const QRectF probe = rect.normalized().adjusted(0, 0, rect.width() > 0 ? 0 : 1e-6, rect.height() > 0 ? 0 : 1e-6);
    std::vector<AnnotationPtr> kept;
    for (const auto& annotation : annotations_) {
        if (!SelectionChrome::selectionBounds(*annotation).intersects(probe)) {
            kept.push_back(annotation);
        }
    }
    if (kept.size() == annotations_.size()) {
        return;
    }
    // The first removal turns the snapshot from the press into an undo step. Later ones in the
    // same drag add none, so a single undo brings everything back.
    if (!selection.didDelete) {
        commitPendingUndo();
        selection.didDelete = true;
    }
    annotations_ = std::move(kept);
    // Removal shifts the indexes of the annotations behind it, so the old selection would point to
    // the wrong ones.
    setSelectedIndexes({}, std::nullopt);
    resetNumberCounterIfNumberAnnotationsAreGone();
    refreshCursorAtCurrentLocation();
}

// --- Mouse-up ---

void EditCanvasView::release(QPointF p, Qt::KeyboardModifiers modifiers)
{
    // The branches test for state in the order of this method, and each clears its own before
    // returning. Here the marquee is gone before the notification, so whoever is told sees a
    // finished selection.
    if (marqueeSelection_) {
        updateMarqueeSelection(p);
        marqueeSelection_.reset();
        notifySelectionChanged();
        update();
        refreshCursorAtCurrentLocation();
        return;
    }
    if (handleDragState_) {
        handleDragState_.reset();
        // Left over if the handle was pressed but not moved; it must not become an undo step
        // later.
        pendingSnapshot_.reset();
        update();
        refreshCursorAtCurrentLocation();
        return;
    }
    if (dragState_) {
        // Moved out and cleared before the selection changes, so code reached from there no longer
        // sees a drag in progress.
        const DragState state = std::move(*dragState_);
        dragState_.reset();
        pendingSnapshot_.reset();
        // After a drag the whole group stays selected with the pressed annotation as primary. A
        // click in a group of 1, 3 and 4 on 3 leaves just 3.
        if (state.didDrag) {
            std::set<int> keys;
            for (const auto& entry : state.originals) {
                keys.insert(entry.first);
            }
            setSelectedIndexes(keys, state.index);
        } else {
            setSelectedIndexes({ state.index }, state.index);
        }
        refreshCursorAtCurrentLocation();
        return;
    }
    if (eraserSelection_) {
        // Once something has been deleted, the snapshot has already been turned into an undo step
        // by eraseAnnotations.
        if (!eraserSelection_->didDelete) {
            pendingSnapshot_.reset();
        }
        eraserSelection_.reset();
        update();
        refreshCursorAtCurrentLocation();
        return;
    }
    if (pendingNumberCreate_) {
        const PendingNumberCreate pending = *pendingNumberCreate_;
        pendingNumberCreate_.reset();
        createNumberBadge(pending);
        update();
        refreshCursorAtCurrentLocation();
        return;
    }
    if (pendingTextCreate_) {
        const PendingTextCreate pending = *pendingTextCreate_;
        pendingTextCreate_.reset();
        // A press that closed an open text field does no more than that; otherwise clicking away
        // from a text would open another.
        if (pending.wasEditing) {
            return;
        }
        // A tip closer than 18 units is ignored, and the callout starts without one.
        const std::optional<QPointF> tip
            = currentTextCallout_ && QLineF(pending.current, pending.start).length() >= calloutTipDistance
            ? std::optional<QPointF>(pending.current)
            : std::nullopt;
        const QFont font = TextAnnotation::textFont(currentFontSize_, currentFontName_);
        // The same conversion from the top of the line to the bottom left as in the preview, so
        // the field opens where the bubble was shown.
        const QPointF bottomLeft(pending.start.x(), pending.start.y() - TextAnnotation::lineHeight(font));
        beginTextEditing(bottomLeft, currentFontSize_, currentFontName_, currentColor_, currentTextStroke_,
            currentTextCallout_, tip, std::nullopt, QString(), 0, std::nullopt);
        return;
    }
    // Strokes and shapes are left, since they have no branch of their own above.
    finishToolGesture(modifiers);
}

QPointF EditCanvasView::constrainedShapeEnd(QPointF start, QPointF end, bool shift) const
{
    if (!shift) {
        return end;
    }
    const QPointF d = end - start;
    if (activeTool_ == EditTool::rectangle || activeTool_ == EditTool::ellipse) {
        // Shift makes a square from the longer side and keeps the direction on both axes. From
        // (10, 10) to (40, -5) the side is 30 and the end becomes (40, -20). With no movement
        // there is no side to use and the end is returned as it is.
        const double side = std::max(std::abs(d.x()), std::abs(d.y()));
        if (side > 0) {
            return start + QPointF(side * (d.x() < 0 ? -1 : 1), side * (d.y() < 0 ? -1 : 1));
        }
        return end;
    }
    if (activeTool_ == EditTool::arrow || activeTool_ == EditTool::line) {
        // Lines snap to the axis with the larger movement: (0, 0) to (30, 12) ends at (30, 0). A
        // tie goes to horizontal.
        return std::abs(d.x()) >= std::abs(d.y()) ? QPointF(end.x(), start.y()) : QPointF(start.x(), end.y());
    }
    return end;
}

RoughShapeStyle EditCanvasView::previewRoughStyle(const QRectF& rect) const
{
    return RoughShapeStyle::make(shapeRoughSeed_.value_or(previewSeed), rect, currentLineWidth_);
}

void EditCanvasView::finishToolGesture(Qt::KeyboardModifiers modifiers)
{
    // Undo is recorded just before an annotation is added, so gestures that turn out too small
    // leave no empty step.
    const auto append = [this](AnnotationPtr annotation) {
        recordUndo();
        annotations_.push_back(std::move(annotation));
    };
    // The first argument is a null pointer that serves to name the stroke type; it is never
    // dereferenced. The points are cleared whether or not a stroke was added.
    const auto finishStroke
        = [&append](auto* type, std::optional<std::vector<QPointF>>& points, const QColor& color, double width) {
              using Stroke = std::remove_pointer_t<decltype(type)>;
              if (points && !points->empty()) {
                  append(std::make_shared<Stroke>(ShapeDrawing::smoothedPath(*points), color, width));
              }
              points.reset();
          };
    switch (activeTool_) {
    case EditTool::pen:
        finishStroke(static_cast<PenAnnotation*>(nullptr), currentPenPoints_, currentColor_, currentLineWidth_);
        break;
    case EditTool::marker:
        finishStroke(static_cast<MarkerAnnotation*>(nullptr), currentMarkerPoints_, currentMarkerColor_,
            currentMarkerLineWidth_);
        break;
    case EditTool::spotlight:
    case EditTool::mosaic:
    case EditTool::magnifier:
    case EditTool::rectangle:
    case EditTool::ellipse:
    case EditTool::arrow:
    case EditTool::line:
        if (shapeStart_ && shapeCurrent_) {
            const QPointF start = *shapeStart_;
            const QPointF end = constrainedShapeEnd(start, *shapeCurrent_, modifiers.testFlag(Qt::ShiftModifier));
            const QRectF rect = spannedRect(start, end);
            // Both sides must be large enough, so a long but flat drag adds no shape.
            const bool bigEnough = rect.width() > minimumShapeExtent && rect.height() > minimumShapeExtent;
            // Taken after the Shift constraint. For the magnifier this length is the radius around
            // the start point.
            const double length = QLineF(start, end).length();
            switch (activeTool_) {
            case EditTool::spotlight:
                if (bigEnough) {
                    append(std::make_shared<SpotlightAnnotation>(rect));
                }
                break;
            case EditTool::mosaic:
                if (bigEnough) {
                    if (const auto base = resolveBaseImageForEditing()) {
                        // The pixelated image is computed here, once, and stored in the annotation
                        // with the region's own rectangle. Without a base image or a region
                        // nothing is added.
                        if (auto region = MosaicTool::createMosaicRegion(rect, boundsSize_, *base,
                                currentMosaicBlockSize_, currentMosaicStyle_, currentMosaicBlurRadius_)) {
                            append(std::make_shared<MosaicAnnotation>(region->rect, region->pixelatedImage,
                                currentMosaicBlockSize_, currentMosaicStyle_, currentMosaicBlurRadius_));
                        }
                    }
                }
                break;
            case EditTool::magnifier:
                if (magnifierBaseImage_ && length >= minimumMagnifierRadius) {
                    append(std::make_shared<MagnifierAnnotation>(
                        start, length, currentColor_, currentLineWidth_, 2.0, *magnifierBaseImage_));
                }
                magnifierBaseImage_.reset();
                break;
            case EditTool::rectangle:
            case EditTool::ellipse:
                if (bigEnough) {
                    const RoughShapeStyle rough
                        = RoughShapeStyle::make(shapeRoughSeed_.value_or(randomRoughSeed()), rect, currentLineWidth_);
                    if (activeTool_ == EditTool::rectangle) {
                        append(std::make_shared<RectAnnotation>(rect, currentColor_, currentLineWidth_,
                            currentShapeFillMode_, currentShapeStrokeStyle_, rough));
                    } else {
                        append(std::make_shared<EllipseAnnotation>(rect, currentColor_, currentLineWidth_,
                            currentShapeFillMode_, currentShapeStrokeStyle_, rough));
                    }
                }
                break;
            case EditTool::arrow:
                if (length > minimumLineLength) {
                    append(std::make_shared<ArrowAnnotation>(
                        start, end, currentColor_, currentLineWidth_, currentArrowStyle_));
                }
                break;
            case EditTool::line:
                if (length > minimumLineLength) {
                    append(std::make_shared<LineAnnotation>(start, end, currentColor_, currentLineWidth_));
                }
                break;
            default:
                break;
            }
        }
        // Cleared even if nothing was added. A start point left behind would keep the preview on
        // screen and hover highlights off.
        shapeStart_.reset();
        shapeCurrent_.reset();
        shapeRoughSeed_.reset();
        magnifierBaseImage_.reset();
        break;
    default:
        return;
    }
    update();
    refreshCursorAtCurrentLocation();
}

void EditCanvasView::createNumberBadge(const PendingNumberCreate& pending)
{
    const double size = std::clamp(currentNumberSize_, 1.0, 25.0);
    const double s = size / 5.0;
    // The distance needed for a tip grows with the badge: 20 units at size 5, 100 at size 25.
    // Anything shorter gives a badge without a tip.
    const std::optional<QPointF> tip = QLineF(pending.start, pending.current).length() >= 20 * s
        ? std::optional<QPointF>(pending.current)
        : std::nullopt;
    recordUndo();
    annotations_.push_back(
        std::make_shared<NumberAnnotation>(pending.start, tip, std::nullopt, numberCounter_, currentColor_, size));
    // Advances after the badge has taken the current value, so the next one continues the
    // sequence.
    ++numberCounter_;
}

// --- Hover bookkeeping and cancellation ---

bool EditCanvasView::canShowHoverHighlight() const
{
    // Hover is for an idle pointer: open text, the eraser tool or any gesture state listed here
    // turns it off. State for a new gesture has to be added to this test.
    return !activeTextField_ && activeTool_ != EditTool::eraser && !dragState_ && !handleDragState_ && !eraserSelection_
        && !marqueeSelection_ && !currentPenPoints_ && !currentMarkerPoints_ && !shapeStart_ && !pendingNumberCreate_
        && !pendingTextCreate_;
}

void EditCanvasView::setHoveredAnnotationIndex(std::optional<int> index)
{
    // An index outside the list counts as no hover. The repaint below happens only on a change,
    // which matters because this is called for mouse moves.
    if (index && (*index < 0 || *index >= static_cast<int>(annotations_.size()))) {
        index.reset();
    }
    if (index != hoveredAnnotationIndex_) {
        hoveredAnnotationIndex_ = index;
        update();
    }
}

// Drops every gesture at once without adding an annotation. Annotations already moved or erased
// are not put back here; that is left to undo.
void EditCanvasView::cancelInFlightInteraction()
{
    currentPenPoints_.reset();
    currentMarkerPoints_.reset();
    shapeStart_.reset();
    shapeCurrent_.reset();
    shapeRoughSeed_.reset();
    magnifierBaseImage_.reset();
    dragState_.reset();
    handleDragState_.reset();
    pendingNumberCreate_.reset();
    pendingTextCreate_.reset();
    emojiPreviewPoint_.reset();
    markerPreviewPoint_.reset();
    hoveredAnnotationIndex_.reset();
    // The same rule as on release: a snapshot is discarded unless the eraser has already deleted
    // something.
    if (!(eraserSelection_ && eraserSelection_->didDelete)) {
        pendingSnapshot_.reset();
    }
    eraserSelection_.reset();
    marqueeSelection_.reset();
    setSelectedIndexes({}, std::nullopt);
    // A field that has finished by itself must not be cancelled a second time.
    if (activeTextField_ && !activeTextField_->didFinish()) {
        activeTextField_->cancelFromCanvas();
    }
    update();
}

// --- Selection chrome ---

std::optional<SelectionAction> EditCanvasView::hitTestSelectionAction(QPointF p) const
{
    // Buttons and handles exist for a single selection, so with none or several selected there is
    // nothing to hit.
    const auto index = singleSelectedIndex();
    return index ? SelectionChrome::hitTestAction(*annotations_[*index], p) : std::nullopt;
}

std::optional<HandleDragState::Kind> EditCanvasView::hitTestSelectionHandle(QPointF p) const
{
    const auto index = singleSelectedIndex();
    return index ? SelectionChrome::hitTestHandle(*annotations_[*index], p) : std::nullopt;
}
