/*
 * Holds the state behind the editing canvas: base images, geometry, current tool and styles,
 * selection, and the restorable content with its undo history. Annotations live in unrotated,
 * unscaled canvas points, so rotating or scaling changes only the transform and the widget's size,
 * and pointer positions go back through the inverse. Selection is kept as indexes into the
 * annotation list, which is why the list has to be in place before a selection is set. Changes are
 * reported through optional callbacks.
 */
#include "Editor/Canvas/EditCanvasView.h"

#include "Capture/Overlay/SelectionView.h"
#include "Capture/Screen/ScreenCapturer.h"
#include "Editor/Annotations/MagnifierAnnotation.h"
#include "Editor/Annotations/MosaicAnnotation.h"
#include "Editor/Annotations/MosaicTool.h"
#include "Editor/Annotations/TextAnnotation.h"
#include "Editor/Canvas/EditableTextField.h"
#include "Platform/UserDefaults.h"
#include "Utilities/Defaults.h"
#include "Utilities/EditorStyleDefaults.h"

#include <QCursor>

#include <algorithm>
#include <cmath>

namespace {

double storedMosaicBlockSize()
{
    // Zero, negative and NaN values give 12; other values are held to 4...48, so a stored 100
    // becomes 48.
    const double stored = UserDefaults::standard().doubleForKey(QStringLiteral("mosaicBlockSize"));
    return stored > 0 ? std::clamp(stored, 4.0, 48.0) : 12.0;
}

ArrowStyle storedArrowStyle()
{
    const auto raw = UserDefaults::standard().stringForKey(QStringLiteral("lastArrowStyle"));
    if (raw) {
        // A stored text that names no known style is treated like a missing one.
        if (const auto style = fromRawValue<ArrowStyle>(*raw)) {
            return *style;
        }
    }
    return ArrowStyle::tapered;
}

} // namespace

EditCanvasView::EditCanvasView(QSizeF contentSize, QWidget* parent)
    : QWidget(parent)
    , boundsSize_(contentSize)
{
    // value_or evaluates its argument even when a stored colour parses, so the palette must have
    // at least four entries.
    const auto& palette = EditorStyleDefaults::paletteColors();
    currentColor_ = EditorStyleDefaults::color(Defaults::lastEditorColorHex()).value_or(palette[0]);
    currentTextStroke_ = UserDefaults::standard().boolForKey(QStringLiteral("lastTextStroke"));
    currentTextCallout_ = UserDefaults::standard().boolForKey(QStringLiteral("lastTextCallout"));
    currentShapeFillMode_ = Defaults::lastShapeFillMode();
    currentShapeStrokeStyle_ = Defaults::lastShapeStrokeStyle();
    currentLineWidth_ = Defaults::lastEditorLineWidth();
    currentNumberSize_ = Defaults::lastNumberSize();
    currentArrowStyle_ = storedArrowStyle();
    currentMarkerLineWidth_ = Defaults::lastMarkerLineWidth();
    currentMarkerColor_ = EditorStyleDefaults::color(Defaults::lastMarkerColorHex()).value_or(palette[3]);
    currentMosaicBlockSize_ = storedMosaicBlockSize();
    currentMosaicStyle_ = Defaults::mosaicStyle();
    currentMosaicBlurRadius_ = Defaults::mosaicBlurRadius();
    currentFontSize_ = Defaults::lastTextFontSize();
    currentFontName_ = Defaults::textFontName();

    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    applyWidgetGeometry();
}

EditCanvasView::~EditCanvasView() = default;

const QColor& EditCanvasView::hoverColor()
{
    static const QColor color = QColor::fromRgbF(0.0f, 0.56f, 1.0f, 1.0f);
    return color;
}

const QColor& EditCanvasView::selectionOutlineColor()
{
    static const QColor color = QColor::fromRgbF(0.36f, 0.36f, 0.36f, 0.9f);
    return color;
}

std::vector<AnnotationPtr>& EditCanvasView::annotationPasteboard()
{
    // One list for the whole process, so annotations copied in one canvas can be pasted in
    // another. Callers get the list itself and may change it.
    static std::vector<AnnotationPtr> pasteboard;
    return pasteboard;
}

// --- Base images ---

SelectionView* EditCanvasView::hostSelectionView() const
{
    return hostSelectionView_;
}

void EditCanvasView::setHostSelectionView(SelectionView* view)
{
    hostSelectionView_ = view;
}

void EditCanvasView::setOverrideBaseImage(std::optional<PointImage> image)
{
    overrideBaseImage_ = std::move(image);
    update();
}

void EditCanvasView::setWindowBaseImage(std::optional<PointImage> image)
{
    windowBaseImage_ = std::move(image);
    update();
}

void EditCanvasView::setExternalBaseImage(std::optional<PointImage> image)
{
    externalBaseImage_ = std::move(image);
    update();
}

// Finds the pixels that edits such as a mosaic work from. The first non-null image wins, in the
// order preview, override, window; failing those, the capture rectangle is cropped from the screen
// snapshot. With none of these the result is empty, and callers must cope with that.
std::optional<PointImage> EditCanvasView::resolveBaseImageForEditing() const
{
    for (const auto* candidate : { &previewImage_, &overrideBaseImage_, &windowBaseImage_ }) {
        if (*candidate && !(*candidate)->isNull()) {
            return **candidate;
        }
    }
    if (preSnapshot_ && captureRect_ && captureScreen_) {
        if (auto crop = ScreenCapturer::crop(*preSnapshot_, *captureRect_, *captureScreen_)) {
            return crop;
        }
    }
    return std::nullopt;
}

// --- Geometry ---

CanvasTransform EditCanvasView::canvasTransform() const
{
    return CanvasTransform(boundsSize_, presentationScale_, imageRotation_);
}

QPointF EditCanvasView::canvasPoint(QPointF widgetPoint) const
{
    return canvasTransform().toCanvas().map(widgetPoint);
}

// Fits the widget to the bounds after scaling and turning: 300 by 200 at scale 1.5 with a quarter
// turn gives 300 by 450. Whoever changes the bounds, scale or rotation must call this, or painting
// and widget size drift apart. An open text field is refitted as well.
void EditCanvasView::applyWidgetGeometry()
{
    const QSizeF size = canvasTransform().widgetSize();
    resize(std::max(0, qRound(size.width())), std::max(0, qRound(size.height())));
    if (activeTextField_) {
        refontActiveTextField();
    }
}

QSizeF EditCanvasView::orientedDisplaySize() const
{
    return ImageRotations::swapsAxes(imageRotation_) ? boundsSize_.transposed() : boundsSize_;
}

void EditCanvasView::setPresentationScale(double scale)
{
    // Written as a negated comparison so that NaN is refused too. The scale must stay positive and
    // finite because the transform is inverted and offsets are divided by it.
    if (!(scale > 0) || !std::isfinite(scale)) {
        return;
    }
    presentationScale_ = scale;
    applyWidgetGeometry();
    update();
}

void EditCanvasView::updateViewportSize(QSizeF size)
{
    // With a preview image loaded, the bounds are that image's point size and do not follow the
    // viewport.
    if (previewImage_) {
        return;
    }
    boundsSize_ = size;
    applyWidgetGeometry();
    update();
}

void EditCanvasView::rotateImage(bool clockwise)
{
    // Open text and running gestures are settled before the undo step is recorded, and the step
    // comes before the turn so that it holds the old rotation. The double-click baseline is
    // dropped because restoring it would bring the old rotation back.
    commitActiveTextEditing();
    cancelInFlightInteraction();
    confirmDoubleClickBaseline_.reset();
    recordUndo();
    imageRotation_ = ImageRotations::turned(imageRotation_, clockwise);
    applyWidgetGeometry();
    if (onImageRotationChanged) {
        onImageRotationChanged();
    }
    update();
    refreshCursorAtCurrentLocation();
}

void EditCanvasView::loadPreviewImage(const PointImage& image)
{
    cancelInFlightInteraction();
    previewImage_ = image;
    boundsSize_ = image.pointSize;
    applyWidgetGeometry();
    update();
}

// Shifts the annotations in the current list, both history stacks, the pending snapshot and the
// double-click baseline. If one of them were left out, an undo or restore would bring annotations
// back at their old coordinates. This adjusts coordinates rather than making an edit, so it
// records no undo step of its own.
void EditCanvasView::translateAnnotationCoordinates(QPointF offset)
{
    if (offset.isNull()) {
        return;
    }
    // Commits first, so that text still being typed is in the list when it moves.
    commitActiveTextEditing();
    const auto moveAll = [offset](std::vector<AnnotationPtr>& list) {
        for (auto& annotation : list) {
            annotation = annotation->translated(offset);
        }
    };
    const auto moveStack = [&moveAll](std::vector<EditorSnapshot>& stack) {
        for (auto& snapshot : stack) {
            moveAll(snapshot.annotations);
        }
    };
    moveAll(annotations_);
    moveStack(undoStack_);
    moveStack(redoStack_);
    if (pendingSnapshot_) {
        moveAll(pendingSnapshot_->annotations);
    }
    if (confirmDoubleClickBaseline_) {
        moveAll(confirmDoubleClickBaseline_->annotations);
        moveStack(confirmDoubleClickBaseline_->undoStack);
        moveStack(confirmDoubleClickBaseline_->redoStack);
    }
    update();
    refreshCursorAtCurrentLocation();
}

void EditCanvasView::preserveAnnotationImagePositions(const QRectF& oldRect, const QRectF& newRect)
{
    if (!(oldRect.width() > 0) || !(oldRect.height() > 0)) {
        return;
    }
    // Keeps annotations on the same image content when the rectangle's origin moves. With bounds
    // 400 wide over an old rectangle 200 wide, moving x from 100 to 80 shifts them by 20 * 400 /
    // 200 = 40 points. The ratio holds only while the bounds still belong to oldRect.
    const double dx = (oldRect.x() - newRect.x()) * boundsSize_.width() / oldRect.width();
    const double dy = (oldRect.y() - newRect.y()) * boundsSize_.height() / oldRect.height();
    translateAnnotationCoordinates(QPointF(dx, dy));
}

void EditCanvasView::preserveAnnotationScreenPositions(const QRectF& oldRect, const QRectF& newRect)
{
    // Keeps annotations where they are on screen while the canvas moves under them. The shift is
    // measured in displayed units, so rotation and scale are taken out: at scale 2 without
    // rotation, moving x from 100 to 80 shifts them by 10 canvas points.
    const QPointF v(oldRect.x() - newRect.x(), oldRect.y() - newRect.y());
    const QPointF unturned = ImageRotations::matrix(imageRotation_).inverted().map(v);
    translateAnnotationCoordinates(unturned / presentationScale_);
}

// --- Beautify ---

void EditCanvasView::setBeautifyCornerRadius(std::optional<double> radius)
{
    if (beautifyCornerRadius_ != radius) {
        beautifyCornerRadius_ = radius;
        update();
    }
}

void EditCanvasView::setDrawsTransparencyBackdrop(bool value)
{
    if (drawsTransparencyBackdrop_ != value) {
        drawsTransparencyBackdrop_ = value;
        update();
    }
}

// --- Tool and styles ---

void EditCanvasView::setActiveTool(EditTool tool)
{
    const EditTool previous = activeTool_;
    activeTool_ = tool;
    if (previous == EditTool::eraser && tool != EditTool::eraser) {
        // Leaving the eraser without having deleted anything drops the snapshot, so no undo step
        // can come from an erase that changed nothing.
        if (!(eraserSelection_ && eraserSelection_->didDelete)) {
            pendingSnapshot_.reset();
        }
        eraserSelection_.reset();
    } else if (previous == EditTool::text && tool != EditTool::text) {
        commitActiveTextEditing();
    }
    // Choosing a tool ends a running marquee, but only the eraser clears the selection. The emoji
    // and marker previews each last only under their own tool.
    if (tool != EditTool::none) {
        if (marqueeSelection_) {
            marqueeSelection_.reset();
            update();
        }
        if (tool == EditTool::eraser) {
            setSelectedIndexes({}, std::nullopt);
        }
        if (tool != EditTool::emoji) {
            emojiPreviewPoint_.reset();
        }
        if (tool != EditTool::marker) {
            updateMarkerPreview(std::nullopt);
        }
    } else {
        emojiPreviewPoint_.reset();
        updateMarkerPreview(std::nullopt);
    }
    // The seed survives a switch between rectangle and ellipse and is dropped for other tools.
    if (tool != EditTool::rectangle && tool != EditTool::ellipse) {
        shapeRoughSeed_.reset();
    }
    refreshCursorAtCurrentLocation();
}

void EditCanvasView::setCurrentMarkerLineWidth(double width)
{
    const double previous = currentMarkerLineWidth_;
    currentMarkerLineWidth_ = width;
    if (previous != width && markerPreviewPoint_) {
        // The old area is repainted as well as the new one; otherwise a shrinking preview would
        // leave its outer edge behind.
        updateCanvasRect(markerPreviewRect(*markerPreviewPoint_, previous).adjusted(-2, -2, 2, 2));
        updateCanvasRect(markerPreviewRect(*markerPreviewPoint_, width).adjusted(-2, -2, 2, 2));
    }
}

void EditCanvasView::setCurrentEmoji(const std::optional<QString>& emoji)
{
    currentEmoji_ = emoji;
    if (activeTool_ == EditTool::emoji) {
        update();
    }
}

// --- Selection ---

std::set<int> EditCanvasView::validSelectedIndexes() const
{
    std::set<int> valid;
    for (const int index : selectedIndexes_) {
        if (index >= 0 && index < static_cast<int>(annotations_.size())) {
            valid.insert(index);
        }
    }
    return valid;
}

// Replaces the selection, dropping indexes outside the list. The primary is the requested one if
// kept, else the present one if kept, else the highest index: with six annotations, {2, 5, 9}
// becomes {2, 5}, and without a usable primary 5 is chosen. An unchanged result triggers no
// repaint and no callback.
void EditCanvasView::setSelectedIndexes(const std::set<int>& indexes, std::optional<int> primary)
{
    std::set<int> kept;
    for (const int index : indexes) {
        if (index >= 0 && index < static_cast<int>(annotations_.size())) {
            kept.insert(index);
        }
    }
    std::optional<int> chosen;
    if (primary && kept.contains(*primary)) {
        chosen = primary;
    } else if (primarySelectedIndex_ && kept.contains(*primarySelectedIndex_)) {
        chosen = primarySelectedIndex_;
    } else if (!kept.empty()) {
        chosen = *kept.rbegin();
    }
    if (kept == selectedIndexes_ && chosen == primarySelectedIndex_) {
        return;
    }
    const bool wasMulti = selectedIndexes_.size() > 1;
    selectedIndexes_ = std::move(kept);
    primarySelectedIndex_ = chosen;
    update();
    const bool isMulti = selectedIndexes_.size() > 1;
    // Reports only the step between several and at most one; going from two to three selected is
    // not announced here.
    if (wasMulti != isMulti && onMultiSelectionChanged) {
        onMultiSelectionChanged(isMulti);
    }
    notifySelectionChanged();
}

void EditCanvasView::notifySelectionChanged()
{
    if (!onAnnotationSelected) {
        return;
    }
    // Listeners get a null annotation when nothing or more than one is selected, and also while a
    // marquee is being dragged, when the selection is still in flux.
    AnnotationPtr selected;
    if (!marqueeSelection_ && selectedIndexes_.size() == 1 && primarySelectedIndex_
        && *primarySelectedIndex_ < static_cast<int>(annotations_.size())) {
        selected = annotations_[*primarySelectedIndex_];
    }
    onAnnotationSelected(selected);
}

bool EditCanvasView::clearMultiSelection()
{
    // A single selection is left alone; the return value tells the caller whether anything was
    // cleared.
    if (selectedIndexes_.size() <= 1) {
        return false;
    }
    setSelectedIndexes({}, std::nullopt);
    return true;
}

std::optional<int> EditCanvasView::singleSelectedIndex() const
{
    if (selectedIndexes_.size() != 1 || !primarySelectedIndex_ || *primarySelectedIndex_ < 0
        || *primarySelectedIndex_ >= static_cast<int>(annotations_.size())) {
        return std::nullopt;
    }
    return primarySelectedIndex_;
}

std::optional<int> EditCanvasView::topmostAnnotationIndex(QPointF point) const
{
    // Runs from the end of the list, so where annotations overlap, the one with the highest index
    // wins.
    for (int i = static_cast<int>(annotations_.size()) - 1; i >= 0; --i) {
        if (annotations_[i]->containsPoint(point)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<QPointF> EditCanvasView::pointerLocation() const
{
    if (!isVisible()) {
        return std::nullopt;
    }
    // Asks for the global cursor position, so it works outside a mouse event; the point may lie
    // outside the canvas.
    return canvasPoint(QPointF(mapFromGlobal(QCursor::pos())));
}

// --- Body drags ---

AnnotationPtr EditCanvasView::annotationForBodyDrag(const AnnotationPtr& annotation, QPointF offset) const
{
    // Gives a moved copy and leaves the annotation passed in as it was. Three kinds need more than
    // a plain shift: magnifiers, texts and mosaics.
    if (const auto* magnifier = dynamic_cast<const MagnifierAnnotation*>(annotation.get())) {
        auto moved = std::make_shared<MagnifierAnnotation>(*magnifier);
        moved->center += offset;
        // The lens moves but keeps showing the same spot. The first drag pins the source to the
        // old centre: from (50, 50) by (30, 0), the lens goes to (80, 50) and the source stays at
        // (50, 50), also for later drags.
        moved->sourceCenter = magnifier->sourceCenter.value_or(magnifier->center);
        return moved;
    }
    if (const auto* text = dynamic_cast<const TextAnnotation*>(annotation.get())) {
        return std::make_shared<TextAnnotation>(text->translatedBodyPreservingCalloutTip(offset));
    }
    if (const auto* mosaic = dynamic_cast<const MosaicAnnotation*>(annotation.get())) {
        return translatedMosaic(*mosaic, offset);
    }
    return annotation->translated(offset);
}

// A mosaic carries pixels made from the image beneath it, so moving it means computing them again
// at the new place. Without a base image, or when no region can be made there, the old pixels are
// carried along to the moved rectangle.
AnnotationPtr EditCanvasView::translatedMosaic(const MosaicAnnotation& mosaic, QPointF offset) const
{
    const QRectF moved = mosaic.rect.translated(offset);
    if (const auto base = resolveBaseImageForEditing()) {
        if (auto region = MosaicTool::createMosaicRegion(
                moved, boundsSize_, *base, mosaic.blockSize, mosaic.style, mosaic.blurRadius)) {
            return std::make_shared<MosaicAnnotation>(
                region->rect, region->pixelatedImage, mosaic.blockSize, mosaic.style, mosaic.blurRadius);
        }
    }
    return std::make_shared<MosaicAnnotation>(
        moved, mosaic.pixelatedImage, mosaic.blockSize, mosaic.style, mosaic.blurRadius);
}

// --- Parking and the confirming double click ---

EditCanvasView::RestorableState EditCanvasView::restorableState()
{
    // Open text is committed first so that it becomes part of the state, which means that taking a
    // state can itself change the canvas. The lists copy pointers, not annotations, so an
    // annotation has to be replaced rather than altered in place for a saved state to keep its
    // content.
    commitActiveTextEditing();
    RestorableState state;
    state.annotations = annotations_;
    state.numberCounter = numberCounter_;
    state.selectedIndexes = selectedIndexes_;
    state.primarySelectedIndex = primarySelectedIndex_;
    state.undoStack = undoStack_;
    state.redoStack = redoStack_;
    state.previewImage = previewImage_;
    state.imageRotation = imageRotation_;
    state.spotlightBackgroundBrightness = spotlightBackgroundBrightness_;
    state.canvasSize = boundsSize_;
    state.presentationScale = presentationScale_;
    return state;
}

void EditCanvasView::restoreState(const RestorableState& state)
{
    // A gesture still running refers to the old content, so it is cancelled before that content is
    // replaced.
    cancelInFlightInteraction();
    previewImage_ = state.previewImage;
    boundsSize_ = state.canvasSize;
    imageRotation_ = state.imageRotation;
    spotlightBackgroundBrightness_ = state.spotlightBackgroundBrightness;
    presentationScale_ = state.presentationScale > 0 ? state.presentationScale : 1;
    applyWidgetGeometry();
    annotations_ = state.annotations;
    numberCounter_ = state.numberCounter;
    undoStack_ = state.undoStack;
    redoStack_ = state.redoStack;
    // Must follow the annotations, since indexes are checked against the current list. It returns
    // early when the selection is unchanged, so the repaint below is still needed.
    setSelectedIndexes(state.selectedIndexes, state.primarySelectedIndex);
    update();
    reportHistoryState();
    refreshCursorAtCurrentLocation();
}

// Lets a double click confirm without keeping what its first click did. The first click stores a
// baseline and is never consumed; the second restores it and returns true. It therefore has to be
// called before the first click takes effect, so that an annotation added by that click disappears
// again.
bool EditCanvasView::handlePotentialConfirmDoubleClick(int clickCount, QPointF point)
{
    if (clickCount <= 0) {
        return false;
    }
    if (clickCount == 1) {
        confirmDoubleClickBaseline_.reset();
        // Clicks on open text, a selection handle or an action button, and below on a text
        // annotation, store no baseline, so a second click there returns false and stays free for
        // other handling.
        if (isTextEditing() || hitTestSelectionHandle(point) || hitTestSelectionAction(point)) {
            return false;
        }
        const auto hit = topmostAnnotationIndex(point);
        if (hit && dynamic_cast<const TextAnnotation*>(annotations_[*hit].get())) {
            return false;
        }
        // Taken without committing anything: no field is open here.
        RestorableState baseline = restorableState();
        confirmDoubleClickBaseline_ = std::move(baseline);
        return false;
    }
    if (!confirmDoubleClickBaseline_) {
        return false;
    }
    // Taken out before restoring, so a baseline serves one double click and a third click in the
    // series finds none.
    const RestorableState baseline = std::move(*confirmDoubleClickBaseline_);
    confirmDoubleClickBaseline_.reset();
    restoreState(baseline);
    return true;
}
