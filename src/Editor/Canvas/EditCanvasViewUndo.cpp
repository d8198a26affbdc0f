/*
 * Keeps the editor's history as whole snapshots on two stacks and swaps changed annotations in for
 * the selected one. One-step edits call recordUndo before they change anything. Continuous ones,
 * such as a slider drag, store the starting state in pendingSnapshot_, change the canvas live, and
 * at the end either push that state or drop it. Selection and spotlight adjustments share this one
 * pending slot, so captures do not nest: a second one overwrites the first.
 */
#include "Editor/Canvas/AnnotationEquality.h"
#include "Editor/Canvas/EditCanvasView.h"

#include "Editor/Annotations/MosaicAnnotation.h"
#include "Editor/Annotations/MosaicTool.h"
#include "Editor/Annotations/SpotlightAnnotation.h"

#include <algorithm>
#include <cmath>

bool EditCanvasView::annotationsEqualEnough(const Annotation& a, const Annotation& b)
{
    // The leading :: is needed because the member of the same name hides the free function here.
    return ::annotationsEqualEnough(a, b);
}

EditorSnapshot EditCanvasView::currentSnapshot() const
{
    return EditorSnapshot { annotations_, numberCounter_, imageRotation_, spotlightBackgroundBrightness_ };
}

void EditCanvasView::reportHistoryState()
{
    if (onHistoryStateChanged) {
        onHistoryStateChanged(!undoStack_.empty(), !redoStack_.empty());
    }
}

// Call it before the edit: the snapshot taken here is the state undo returns to. A new step also
// makes the undone states unreachable, so redo is emptied.
void EditCanvasView::recordUndo()
{
    undoStack_.push_back(currentSnapshot());
    redoStack_.clear();
    reportHistoryState();
}

void EditCanvasView::captureUndoForPending()
{
    pendingSnapshot_ = currentSnapshot();
}

void EditCanvasView::commitPendingUndo()
{
    if (!pendingSnapshot_) {
        return;
    }
    undoStack_.push_back(std::move(*pendingSnapshot_));
    // Moving out of the optional leaves it engaged, so the reset is what marks the slot as empty.
    pendingSnapshot_.reset();
    redoStack_.clear();
    reportHistoryState();
}

bool EditCanvasView::undo()
{
    return stepHistory(undoStack_, redoStack_);
}

bool EditCanvasView::redo()
{
    return stepHistory(redoStack_, undoStack_);
}

// Undo and redo are the same move with the stacks swapped. With undo holding A, B and the canvas
// at C, undo shows B and leaves A on the undo stack and C on the redo stack; redo then brings C
// back. The current state has to be pushed before apply overwrites it.
bool EditCanvasView::stepHistory(std::vector<EditorSnapshot>& from, std::vector<EditorSnapshot>& to)
{
    if (from.empty()) {
        return false;
    }
    EditorSnapshot snapshot = std::move(from.back());
    from.pop_back();
    to.push_back(currentSnapshot());
    apply(snapshot);
    update();
    reportHistoryState();
    refreshCursorAtCurrentLocation();
    return true;
}

void EditCanvasView::apply(const EditorSnapshot& snapshot)
{
    const ImageRotation before = imageRotation_;
    annotations_ = snapshot.annotations;
    numberCounter_ = snapshot.numberCounter;
    imageRotation_ = snapshot.imageRotation;
    spotlightBackgroundBrightness_ = snapshot.spotlightBackgroundBrightness;
    // The selection is a set of positions in the list just replaced, so it is set again against
    // the new list.
    setSelectedIndexes(selectedIndexes_, primarySelectedIndex_);
    // Widget geometry and the rotation callback run only when the step really turned the image.
    if (imageRotation_ != before) {
        applyWidgetGeometry();
        if (onImageRotationChanged) {
            onImageRotationChanged();
        }
    }
}

void EditCanvasView::beginSelectionAdjustment()
{
    if (selectedIndexes_.size() != 1) {
        return;
    }
    captureUndoForPending();
    selectionAdjustmentDirty_ = false;
}

namespace {

// Whether a continuous edit ended where it started.
bool sameContent(const EditorSnapshot& a, const EditorSnapshot& b)
{
    if (a.numberCounter != b.numberCounter || a.imageRotation != b.imageRotation
        || a.spotlightBackgroundBrightness != b.spotlightBackgroundBrightness
        || a.annotations.size() != b.annotations.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.annotations.size(); ++i) {
        // Snapshots share untouched annotations, so equal pointers settle most of the comparison
        // without looking inside.
        if (a.annotations[i] != b.annotations[i] && !annotationsEqualEnough(*a.annotations[i], *b.annotations[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

void EditCanvasView::commitSelectionAdjustment()
{
    // A slider moved away and back leaves no step.
    if (selectionAdjustmentDirty_ && pendingSnapshot_ && !sameContent(*pendingSnapshot_, currentSnapshot())) {
        commitPendingUndo();
    } else {
        pendingSnapshot_.reset();
    }
    selectionAdjustmentDirty_ = false;
}

// Records no history itself; it only marks the adjustment dirty, and commitSelectionAdjustment
// later turns the whole run into one step. A null result from the transform changes nothing.
void EditCanvasView::mutateSelectedAnnotationLive(const std::function<AnnotationPtr(const AnnotationPtr&)>& transform)
{
    const AnnotationPtr selected = selectedAnnotationOrNull();
    if (selected && replaceSelectedAnnotation(transform(selected), false)) {
        selectionAdjustmentDirty_ = true;
    }
}

void EditCanvasView::mutateSelectedAnnotationAtomic(const std::function<AnnotationPtr(const AnnotationPtr&)>& transform)
{
    if (const AnnotationPtr selected = selectedAnnotationOrNull()) {
        replaceSelectedAnnotation(transform(selected), true);
    }
}

AnnotationPtr EditCanvasView::selectedAnnotationOrNull() const
{
    const auto index = singleSelectedIndex();
    return index ? annotations_[*index] : nullptr;
}

bool EditCanvasView::replaceSelectedAnnotation(const AnnotationPtr& changed, bool record)
{
    const auto index = singleSelectedIndex();
    if (!index || !changed) {
        return false;
    }
    // This copy of the pointer keeps the old annotation alive for the counter sync after its slot
    // is overwritten.
    const AnnotationPtr old = annotations_[*index];
    if (annotationsEqualEnough(*old, *changed)) {
        return false;
    }
    // Recorded only after the equality check, so an edit without effect leaves no step and keeps
    // redo.
    if (record) {
        recordUndo();
    }
    annotations_[*index] = changed;
    syncNumberCounterAfterMutation(*old, *changed);
    update();
    return true;
}

void EditCanvasView::beginSpotlightBrightnessAdjustment()
{
    const bool hasSpotlight = std::any_of(annotations_.begin(), annotations_.end(),
        [](const AnnotationPtr& a) { return dynamic_cast<const SpotlightAnnotation*>(a.get()) != nullptr; });
    if (hasSpotlight) {
        captureUndoForPending();
    }
}

void EditCanvasView::updateSpotlightBackgroundBrightness(double value)
{
    // NaN would pass through the clamp and then differ from every level, so it is stopped here.
    // Finite values become whole levels: 47.6 gives 48 and 130 gives 100.
    if (!std::isfinite(value)) {
        return;
    }
    const double level = std::clamp(std::round(value), 0.0, 100.0);
    if (level != spotlightBackgroundBrightness_) {
        spotlightBackgroundBrightness_ = level;
        update();
    }
}

void EditCanvasView::endSpotlightBrightnessAdjustment()
{
    if (pendingSnapshot_ && pendingSnapshot_->spotlightBackgroundBrightness != spotlightBackgroundBrightness_) {
        commitPendingUndo();
    } else {
        pendingSnapshot_.reset();
    }
}

void EditCanvasView::mutateSelectedMosaicLive(MosaicStyle style, double blockSize, double blurRadius)
{
    const auto base = resolveBaseImageForEditing();
    const auto index = singleSelectedIndex();
    if (!base || !index) {
        return;
    }
    const AnnotationPtr old = annotations_[*index];
    const auto* mosaic = dynamic_cast<const MosaicAnnotation*>(old.get());
    if (!mosaic) {
        return;
    }
    AnnotationPtr candidate = old;
    // The mosaic picture is rebuilt only for changed settings. If that yields no region, the
    // candidate stays the old annotation.
    if (style != mosaic->style || blockSize != mosaic->blockSize || blurRadius != mosaic->blurRadius) {
        if (auto region
            = MosaicTool::createMosaicRegion(mosaic->rect, boundsSize_, *base, blockSize, style, blurRadius)) {
            candidate = std::make_shared<MosaicAnnotation>(
                region->rect, region->pixelatedImage, blockSize, style, blurRadius);
        }
    }
    if (replaceSelectedAnnotation(candidate, false)) {
        selectionAdjustmentDirty_ = true;
    }
}
