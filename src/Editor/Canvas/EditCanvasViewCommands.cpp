/*
 * Carries out the editing commands on the annotation list: delete, nudge, copy, cut, paste, select
 * all, emoji stamp and image insert. A command reports false when it does not apply, which lets
 * the key event travel on. Those that change annotations_ call recordUndo() ahead of the change,
 * then repaint and refresh the cursor. The selection holds positions in that list, so it is
 * rebuilt whenever entries are added or removed. New content is placed by the offset and clamping
 * helpers, and the number counter is brought into line with the badges present.
 */
#include "Editor/Canvas/EditCanvasView.h"

#include "Editor/Annotations/EmojiAnnotation.h"
#include "Editor/Annotations/ImageAnnotation.h"
#include "Editor/Annotations/MagnifierAnnotation.h"
#include "Editor/Annotations/MosaicAnnotation.h"
#include "Editor/Annotations/NumberAnnotation.h"
#include "Editor/Canvas/EditableTextField.h"

#include <QKeyEvent>

#include <algorithm>

namespace {

// Lengths here and below are canvas points, so on screen they grow and shrink with the
// presentation scale.
constexpr double pasteOffsetStep = 12;
constexpr double pasteMargin = 4;
constexpr double insertionMargin = 8;
constexpr double emojiSide = 44;

// Command, Option and Control are Ctrl, Alt and Super here.
bool hasCommandOptionOrControl(Qt::KeyboardModifiers modifiers)
{
    // Shift and the keypad flag are not in the mask, so Shift with an arrow or Delete still
    // reaches the command.
    return modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

// The smallest rectangle around the whole group. An empty list gives a null rectangle, which paste
// avoids by refusing an empty clipboard first.
QRectF combinedBoundingRect(const std::vector<AnnotationPtr>& list)
{
    QRectF united;
    bool first = true;
    for (const auto& annotation : list) {
        united = first ? annotation->boundingRect() : united.united(annotation->boundingRect());
        first = false;
    }
    return united;
}

} // namespace

bool EditCanvasView::deleteSelectedAnnotation()
{
    const std::set<int> selection = validSelectedIndexes();
    if (isTextEditing() || selection.empty()) {
        return false;
    }
    recordUndo();
    // Erases from the highest index down so the remaining indexes stay right. With 1 and 3
    // selected, erasing 1 first would move the annotation at 3 to 2, and the second erase would
    // hit its neighbour.
    for (auto it = selection.rbegin(); it != selection.rend(); ++it) {
        annotations_.erase(annotations_.begin() + *it);
    }
    // Has to follow the erasing, because it looks at what is left in the list.
    resetNumberCounterIfNumberAnnotationsAreGone();
    setSelectedIndexes({}, std::nullopt);
    update();
    refreshCursorAtCurrentLocation();
    return true;
}

bool EditCanvasView::deleteSelectedAnnotationFromKeyboard(const QKeyEvent& event)
{
    if (hasCommandOptionOrControl(event.modifiers())
        || (event.key() != Qt::Key_Backspace && event.key() != Qt::Key_Delete)) {
        return false;
    }
    return deleteSelectedAnnotation();
}

bool EditCanvasView::nudgeSelectedAnnotationFromKeyboard(const QKeyEvent& event)
{
    // While text is being edited the arrows belong to the text field, so the event is declined.
    if (isTextEditing() || hasCommandOptionOrControl(event.modifiers())) {
        return false;
    }
    QPointF step;
    switch (event.key()) {
    case Qt::Key_Left:
        step = QPointF(-1, 0);
        break;
    case Qt::Key_Right:
        step = QPointF(1, 0);
        break;
    case Qt::Key_Down:
        // Canvas y grows upward, so Down is the negative step.
        step = QPointF(0, -1);
        break;
    case Qt::Key_Up:
        step = QPointF(0, 1);
        break;
    default:
        return false;
    }
    const std::set<int> selection = validSelectedIndexes();
    if (selection.empty()) {
        return false;
    }
    // The step is in the directions the user sees, while annotations live in unturned canvas
    // points. Undoing the rotation makes the arrow move things the way it points: on a
    // quarter-turned image, Right becomes a step along the canvas y axis.
    const QPointF offset = ImageRotations::matrix(imageRotation_).inverted().map(step);
    recordUndo();
    for (const int index : selection) {
        const AnnotationPtr& annotation = annotations_[index];
        if (const auto* mosaic = dynamic_cast<const MosaicAnnotation*>(annotation.get())) {
            annotations_[index] = translatedMosaic(*mosaic, offset);
        } else {
            annotations_[index] = annotation->translated(offset);
        }
    }
    update();
    refreshCursorAtCurrentLocation();
    return true;
}

bool EditCanvasView::handleAnnotationClipboardShortcutFromKeyboard(const QKeyEvent& event)
{
    // The keypad flag is dropped before the exact comparison below, which turns away combinations
    // such as Ctrl+Shift+C.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::ControlModifier) {
        return false;
    }
    switch (event.key()) {
    case Qt::Key_X:
        return copySelectedAnnotation() && deleteSelectedAnnotation();
    case Qt::Key_C:
        return copySelectedAnnotation();
    case Qt::Key_V:
        return pasteCopiedAnnotation();
    case Qt::Key_A:
        return selectAllAnnotations();
    default:
        return false;
    }
}

bool EditCanvasView::copySelectedAnnotation()
{
    const std::set<int> selection = validSelectedIndexes();
    if (isTextEditing() || selection.empty()) {
        return false;
    }
    auto& pasteboard = annotationPasteboard();
    pasteboard.clear();
    for (const int index : selection) {
        // Stores shared pointers, not deep copies. The set iterates in ascending order, so the
        // clipboard keeps the stacking order.
        pasteboard.push_back(annotations_[index]);
    }
    return true;
}

bool EditCanvasView::cutSelectedAnnotation()
{
    return copySelectedAnnotation() && deleteSelectedAnnotation();
}

bool EditCanvasView::pasteCopiedAnnotation()
{
    const std::vector<AnnotationPtr> pasted = annotationPasteboard();
    if (isTextEditing() || pasted.empty()) {
        return false;
    }
    const QPointF offset = pasteOffset(pasted);
    std::vector<AnnotationPtr> copies;
    copies.reserve(pasted.size());
    for (const auto& annotation : pasted) {
        if (const auto* mosaic = dynamic_cast<const MosaicAnnotation*>(annotation.get())) {
            copies.push_back(translatedMosaic(*mosaic, offset));
        } else {
            copies.push_back(annotationForPaste(annotation, offset));
        }
    }
    // Taken before anything is appended: the pasted entries run from here to the end of the list,
    // and become the new selection.
    const int first = static_cast<int>(annotations_.size());
    recordUndo();
    for (auto& copy : copies) {
        if (const auto* badge = dynamic_cast<const NumberAnnotation*>(copy.get())) {
            // The counter only moves forward here. At 3, a pasted badge 7 makes it 8, while a
            // pasted badge 2 leaves it at 3.
            numberCounter_ = std::max(numberCounter_, badge->number + 1);
        }
        annotations_.push_back(std::move(copy));
    }
    std::set<int> selection;
    for (int i = first; i < static_cast<int>(annotations_.size()); ++i) {
        selection.insert(i);
    }
    setSelectedIndexes(selection, static_cast<int>(annotations_.size()) - 1);
    update();
    refreshCursorAtCurrentLocation();
    return true;
}

AnnotationPtr EditCanvasView::annotationForPaste(const AnnotationPtr& annotation, QPointF offset) const
{
    const auto* magnifier = dynamic_cast<const MagnifierAnnotation*>(annotation.get());
    if (!magnifier) {
        return annotation->translated(offset);
    }
    // The lens came from another edit: it magnifies this edit's image, and a
    // detached source travels with it.
    auto pasted = std::make_shared<MagnifierAnnotation>(*magnifier);
    pasted->center += offset;
    if (pasted->sourceCenter) {
        *pasted->sourceCenter += offset;
    }
    // With no base image to sample, the lens keeps the source image it was copied with.
    if (auto base = resolveBaseImageForEditing()) {
        pasted->sourceImage = std::move(*base);
    }
    return pasted;
}

QPointF EditCanvasView::pasteOffset(const std::vector<AnnotationPtr>& pasted) const
{
    if (const auto pointer = pointerLocation(); pointer && bounds().contains(*pointer)) {
        // One offset serves the whole group, so its centre lands on the pointer and the spacing
        // within it is kept.
        return *pointer - combinedBoundingRect(pasted).center();
    }
    return adjacentPasteOffsetKeepingAnnotationsVisible(pasted);
}

QPointF EditCanvasView::adjacentPasteOffsetKeepingAnnotationsVisible(const std::vector<AnnotationPtr>& pasted) const
{
    // The group as it would land one step right and down. The checks below measure how far this
    // trial position breaks the margin and correct the step by that much.
    const QRectF r = combinedBoundingRect(pasted).translated(pasteOffsetStep, -pasteOffsetStep);
    const QRectF b = bounds();
    const double bMaxX = b.x() + b.width();
    const double bMaxY = b.y() + b.height();
    const double rMaxX = r.x() + r.width();
    const double rMaxY = r.y() + r.height();
    double dx = pasteOffsetStep;
    if (rMaxX > bMaxX - pasteMargin) {
        // In bounds 100 wide, a group spanning 70 to 90 would land at 82 to 102. The limit is 96,
        // so dx becomes 12 - 6 = 6 and the group ends at 76 to 96.
        dx = pasteOffsetStep + (bMaxX - pasteMargin - rMaxX);
    }
    if (r.x() < b.x() + pasteMargin) {
        dx += b.x() + pasteMargin - r.x();
    }
    double dy = -pasteOffsetStep;
    if (rMaxY > bMaxY - pasteMargin) {
        dy = -pasteOffsetStep + (bMaxY - pasteMargin - rMaxY);
    }
    if (r.y() < b.y() + pasteMargin) {
        // With y upward, r.y() is the lower edge. A group at y 5 would land at -7, so dy becomes
        // -12 + 11 = -1 and it rests at 4.
        dy += b.y() + pasteMargin - r.y();
    }
    return QPointF(dx, dy);
}

bool EditCanvasView::selectAllAnnotations()
{
    if (isTextEditing() || annotations_.empty()) {
        return false;
    }
    std::set<int> all;
    for (int i = 0; i < static_cast<int>(annotations_.size()); ++i) {
        all.insert(i);
    }
    // The last entry is drawn on top and becomes the primary one. No undo is recorded, as the
    // annotations are unchanged.
    setSelectedIndexes(all, static_cast<int>(annotations_.size()) - 1);
    refreshCursorAtCurrentLocation();
    return true;
}

bool EditCanvasView::stampCurrentEmoji(QPointF point)
{
    if (!currentEmoji_) {
        return false;
    }
    // Runs before the undo record and the append, so the index taken below is right even if the
    // commit alters the list.
    commitActiveTextEditing();
    recordUndo();
    const QRectF rect
        = clampedInsertionRect(QRectF(point - QPointF(emojiSide / 2, emojiSide / 2), QSizeF(emojiSide, emojiSide)));
    annotations_.push_back(std::make_shared<EmojiAnnotation>(*currentEmoji_, rect));
    const int index = static_cast<int>(annotations_.size()) - 1;
    setSelectedIndexes({ index }, index);
    emojiPreviewPoint_ = point;
    update();
    refreshCursorAtCurrentLocation();
    return true;
}

bool EditCanvasView::insertImage(const PointImage& image)
{
    commitActiveTextEditing();
    const QSizeF size = fittedInsertedImageSize(image);
    // Written as negated comparisons so that a NaN size is refused too.
    if (!(size.width() > 0) || !(size.height() > 0) || image.pixels.isNull()) {
        return false;
    }
    const QPointF c = insertionCenter();
    const QRectF rect = clampedInsertionRect(QRectF(c - QPointF(size.width() / 2, size.height() / 2), size));
    recordUndo();
    annotations_.push_back(std::make_shared<ImageAnnotation>(image, rect));
    const int index = static_cast<int>(annotations_.size()) - 1;
    setSelectedIndexes({ index }, index);
    update();
    refreshCursorAtCurrentLocation();
    return true;
}

QSizeF EditCanvasView::fittedInsertedImageSize(const PointImage& image) const
{
    const double w = image.pointSize.width();
    const double h = image.pointSize.height();
    if (!(w > 0) || !(h > 0)) {
        return QSizeF(0, 0);
    }
    // The 16 is insertionMargin on both sides. Bounds 200 wide allow 184, bounds 1000 wide allow
    // 360, and tiny bounds still allow 24.
    const double limitW = std::clamp(boundsSize_.width() - 16, 24.0, 360.0);
    const double limitH = std::clamp(boundsSize_.height() - 16, 24.0, 360.0);
    // The tighter side decides, and 1.0 prevents enlarging. An 800 x 400 image with limits 360 and
    // 284 gets min(0.45, 0.71), giving 360 x 180.
    const double scale = std::min({ limitW / w, limitH / h, 1.0 });
    return QSizeF(w * scale, h * scale);
}

QPointF EditCanvasView::insertionCenter() const
{
    if (const auto pointer = pointerLocation(); pointer && bounds().contains(*pointer)) {
        return *pointer;
    }
    return bounds().center();
}

QRectF EditCanvasView::clampedInsertionRect(const QRectF& rect) const
{
    // Each axis is handled separately, and the size is never changed. In bounds 200 wide the area
    // runs from 8 to 192, so a 44 wide rectangle at x 170 is pulled back to 148.
    const QRectF area = bounds().adjusted(insertionMargin, insertionMargin, -insertionMargin, -insertionMargin);
    QRectF placed = rect;
    if (area.width() >= rect.width()) {
        placed.moveLeft(std::min(std::max(rect.x(), area.x()), area.x() + area.width() - rect.width()));
    } else {
        // Too wide for the margins, so it is centred in the full bounds: 24 wide in bounds of 30
        // goes to x 3.
        placed.moveLeft(boundsSize_.width() / 2 - rect.width() / 2);
    }
    if (area.height() >= rect.height()) {
        placed.moveTop(std::min(std::max(rect.y(), area.y()), area.y() + area.height() - rect.height()));
    } else {
        placed.moveTop(boundsSize_.height() / 2 - rect.height() / 2);
    }
    return placed;
}

void EditCanvasView::syncNumberCounterAfterMutation(const Annotation& before, const Annotation& after)
{
    const auto* old = dynamic_cast<const NumberAnnotation*>(&before);
    const auto* changed = dynamic_cast<const NumberAnnotation*>(&after);
    if (old && changed && old->number != changed->number) {
        // Unlike paste, renumbering can lower the counter: changing a badge from 10 to 2 makes the
        // next one 3. The floor of 1 covers zero and negative numbers.
        numberCounter_ = std::max(1, changed->number + 1);
    }
}

// Numbering restarts at 1 only when the last badge is gone. While one remains the counter stays
// put, so deleting a badge does not free its number.
void EditCanvasView::resetNumberCounterIfNumberAnnotationsAreGone()
{
    const bool anyBadge = std::any_of(annotations_.begin(), annotations_.end(),
        [](const AnnotationPtr& a) { return dynamic_cast<const NumberAnnotation*>(a.get()) != nullptr; });
    if (!anyBadge) {
        numberCounter_ = 1;
    }
}
