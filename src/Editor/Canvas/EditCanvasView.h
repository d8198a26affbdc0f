#pragma once

#include "Capture/Screen/CaptureScreen.h"
#include "Editor/Annotations/Annotation.h"
#include "Editor/Annotations/RoughShapeStyle.h"
#include "Editor/Beautify/BeautifyPreset.h"
#include "Editor/Beautify/BeautifyRenderer.h"
#include "Editor/Canvas/CanvasGestureStates.h"
#include "Editor/Canvas/CanvasTransform.h"
#include "Editor/Canvas/EditCanvasRestorableState.h"
#include "Editor/Canvas/EditTool.h"
#include "Editor/Canvas/EditableTextField.h"
#include "Editor/Canvas/EditorSnapshot.h"
#include "Editor/Canvas/HandleDragState.h"
#include "Editor/Canvas/SelectionAction.h"
#include "Utilities/ArrowStyle.h"
#include "Utilities/ImageRotation.h"
#include "Utilities/MosaicStyle.h"
#include "Utilities/PointImage.h"
#include "Utilities/ShapeFillMode.h"
#include "Utilities/ShapeStrokeStyle.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <set>
#include <vector>

class SelectionView;
class TextAnnotation;
class MosaicAnnotation;
class QKeyEvent;

// The editing surface of one edit: the annotations drawn over the captured
// image, the active tool and current styles, the selection, the gesture in
// progress and its own undo history. All geometry is in canvas points with y
// growing upward; the widget shows the bounds scaled by the presentation
// scale and turned by the image rotation (CanvasTransform), and converts
// events and painting at its edge.
class EditCanvasView : public QWidget {
    Q_OBJECT
public:
    using RestorableState = EditCanvasRestorableState;

    static constexpr double dragThreshold = 4;

    // contentSize: the bounds in canvas points.
    explicit EditCanvasView(QSizeF contentSize, QWidget* parent = nullptr);
    ~EditCanvasView() override;

    static const QColor& hoverColor();
    static const QColor& selectionOutlineColor();
    // The process-wide, in-memory annotation clipboard (main thread only).
    static std::vector<AnnotationPtr>& annotationPasteboard();

    // --- Where the pixels come from ---
    std::optional<QRectF> captureRect() const { return captureRect_; }
    void setCaptureRect(std::optional<QRectF> rect) { captureRect_ = rect; }
    std::optional<CaptureScreen> captureScreen() const { return captureScreen_; }
    void setCaptureScreen(std::optional<CaptureScreen> screen) { captureScreen_ = screen; }
    // The frozen full-display snapshot taken when the overlay opened.
    const std::optional<QImage>& preSnapshot() const { return preSnapshot_; }
    void setPreSnapshot(std::optional<QImage> snapshot) { preSnapshot_ = std::move(snapshot); }
    SelectionView* hostSelectionView() const;
    void setHostSelectionView(SelectionView* view);
    const std::optional<PointImage>& overrideBaseImage() const { return overrideBaseImage_; }
    void setOverrideBaseImage(std::optional<PointImage> image);
    const std::optional<PointImage>& windowBaseImage() const { return windowBaseImage_; }
    void setWindowBaseImage(std::optional<PointImage> image);
    const std::optional<PointImage>& externalBaseImage() const { return externalBaseImage_; }
    void setExternalBaseImage(std::optional<PointImage> image);
    const std::optional<PointImage>& previewImage() const { return previewImage_; }
    bool hasPreviewImage() const { return previewImage_.has_value(); }
    // The base image tools sample (magnifier, mosaic): preview, override,
    // window image, else the snapshot crop. Never a live capture, which
    // would show our own overlay.
    std::optional<PointImage> resolveBaseImageForEditing() const;

    // --- Geometry ---
    QSizeF boundsSize() const { return boundsSize_; }
    QRectF bounds() const { return QRectF(QPointF(0, 0), boundsSize_); }
    double presentationScale() const { return presentationScale_; }
    void setPresentationScale(double scale);
    ImageRotation imageRotation() const { return imageRotation_; }
    // The bounds size, swapped for a quarter turn.
    QSizeF orientedDisplaySize() const;
    CanvasTransform canvasTransform() const;
    QPointF canvasPoint(QPointF widgetPoint) const;
    void updateViewportSize(QSizeF size);
    void rotateImage(bool clockwise);
    void loadPreviewImage(const PointImage& image);
    void translateAnnotationCoordinates(QPointF offset);
    void preserveAnnotationImagePositions(const QRectF& oldRect, const QRectF& newRect);
    void preserveAnnotationScreenPositions(const QRectF& oldRect, const QRectF& newRect);

    // --- Beautify ---
    std::optional<double> beautifyCornerRadius() const { return beautifyCornerRadius_; }
    void setBeautifyCornerRadius(std::optional<double> radius);
    bool drawsTransparencyBackdrop() const { return drawsTransparencyBackdrop_; }
    void setDrawsTransparencyBackdrop(bool value);
    // Where the canvas paints every pixel opaque, in its own widget
    // coordinates: all but the rounded corners when the image shown has no
    // see-through pixel, else nothing. What lies under it is never seen.
    QRegion opaqueRegion() const;
    // The image shown has no see-through pixel.
    bool showsOpaqueImage() const;

    // --- Tool and current styles ---
    EditTool activeTool() const { return activeTool_; }
    void setActiveTool(EditTool tool);
    QColor currentColor() const { return currentColor_; }
    void setCurrentColor(const QColor& color);
    bool currentTextStroke() const { return currentTextStroke_; }
    void setCurrentTextStroke(bool value);
    bool currentTextCallout() const { return currentTextCallout_; }
    void setCurrentTextCallout(bool value);
    ShapeFillMode currentShapeFillMode() const { return currentShapeFillMode_; }
    void setCurrentShapeFillMode(ShapeFillMode mode) { currentShapeFillMode_ = mode; }
    ShapeStrokeStyle currentShapeStrokeStyle() const { return currentShapeStrokeStyle_; }
    void setCurrentShapeStrokeStyle(ShapeStrokeStyle style) { currentShapeStrokeStyle_ = style; }
    double currentLineWidth() const { return currentLineWidth_; }
    void setCurrentLineWidth(double width) { currentLineWidth_ = width; }
    double currentNumberSize() const { return currentNumberSize_; }
    void setCurrentNumberSize(double size) { currentNumberSize_ = size; }
    ArrowStyle currentArrowStyle() const { return currentArrowStyle_; }
    void setCurrentArrowStyle(ArrowStyle style) { currentArrowStyle_ = style; }
    double currentMarkerLineWidth() const { return currentMarkerLineWidth_; }
    void setCurrentMarkerLineWidth(double width);
    QColor currentMarkerColor() const { return currentMarkerColor_; }
    void setCurrentMarkerColor(const QColor& color) { currentMarkerColor_ = color; }
    double currentMosaicBlockSize() const { return currentMosaicBlockSize_; }
    void setCurrentMosaicBlockSize(double size) { currentMosaicBlockSize_ = size; }
    MosaicStyle currentMosaicStyle() const { return currentMosaicStyle_; }
    void setCurrentMosaicStyle(MosaicStyle style) { currentMosaicStyle_ = style; }
    double currentMosaicBlurRadius() const { return currentMosaicBlurRadius_; }
    void setCurrentMosaicBlurRadius(double radius) { currentMosaicBlurRadius_ = radius; }
    double currentFontSize() const { return currentFontSize_; }
    void setCurrentFontSize(double size);
    std::optional<QString> currentFontName() const { return currentFontName_; }
    void setCurrentFontName(const std::optional<QString>& name);
    std::optional<QString> currentEmoji() const { return currentEmoji_; }
    void setCurrentEmoji(const std::optional<QString>& emoji);

    // --- Content and selection ---
    const std::vector<AnnotationPtr>& annotations() const { return annotations_; }
    int numberCounter() const { return numberCounter_; }
    double spotlightBackgroundBrightness() const { return spotlightBackgroundBrightness_; }
    const std::set<int>& selectedIndexes() const { return selectedIndexes_; }
    std::optional<int> primarySelectedIndex() const { return primarySelectedIndex_; }
    std::optional<int> hoveredAnnotationIndex() const { return hoveredAnnotationIndex_; }
    // Empties a selection of several; true when it did.
    bool clearMultiSelection();
    RestorableState restorableState();
    void restoreState(const RestorableState& state);
    bool handlePotentialConfirmDoubleClick(int clickCount, QPointF point);
    void discardPotentialConfirmDoubleClick() { confirmDoubleClickBaseline_.reset(); }

    // --- Callbacks to the editor window ---
    std::function<void(AnnotationPtr)> onAnnotationSelected; // nullptr: none or several
    std::function<void(bool)> onMultiSelectionChanged;
    std::function<void(bool canUndo, bool canRedo)> onHistoryStateChanged;
    std::function<void()> onImageRotationChanged;
    std::function<void()> onEmojiStamped;
    // The text field that opened, or nullptr once it closed.
    std::function<void(EditableTextField*)> onTextEditingChanged;
    // The editor's undo and redo shortcuts; without them Ctrl+Z and Ctrl+Shift+Z.
    std::function<bool(const QKeyEvent&)> undoShortcutMatches;
    std::function<bool(const QKeyEvent&)> redoShortcutMatches;

    // --- Undo and redo ---
    bool canUndo() const { return !undoStack_.empty(); }
    bool canRedo() const { return !redoStack_.empty(); }
    bool undo();
    bool redo();
    void beginSelectionAdjustment();
    void commitSelectionAdjustment();
    void mutateSelectedAnnotationAtomic(const std::function<AnnotationPtr(const AnnotationPtr&)>& transform);
    void mutateSelectedAnnotationLive(const std::function<AnnotationPtr(const AnnotationPtr&)>& transform);
    void beginSpotlightBrightnessAdjustment();
    void updateSpotlightBackgroundBrightness(double value);
    void endSpotlightBrightnessAdjustment();
    void mutateSelectedMosaicLive(MosaicStyle style, double blockSize, double blurRadius);
    static bool annotationsEqualEnough(const Annotation& a, const Annotation& b);

    // --- Commands; false when they did not apply, so a key can travel on ---
    bool deleteSelectedAnnotation();
    bool deleteSelectedAnnotationFromKeyboard(const QKeyEvent& event);
    bool nudgeSelectedAnnotationFromKeyboard(const QKeyEvent& event);
    bool undoFromKeyboard(const QKeyEvent& event);
    bool redoFromKeyboard(const QKeyEvent& event);
    bool handleAnnotationClipboardShortcutFromKeyboard(const QKeyEvent& event);
    bool copySelectedAnnotation();
    bool cutSelectedAnnotation();
    bool pasteCopiedAnnotation();
    bool selectAllAnnotations();
    bool insertImage(const PointImage& image);

    // --- Text ---
    bool isTextEditing() const;
    EditableTextField* activeTextField() const { return activeTextField_; }
    void commitActiveTextEditing();

    // --- Output ---
    // The committed annotations with the spotlight dimming, on a y-up painter.
    void drawCommittedAnnotations(
        QPainter& painter, const QRectF& bounds, std::optional<QRectF> additionalSpotlightRect = std::nullopt) const;
    struct CompositeOptions {
        std::optional<BeautifyPreset> beautifyPreset;
        double beautifyShadowSize = 24;
        std::optional<PointImage> wallpaperImage;
        std::optional<PointImage> annotationClipMask;
        std::optional<double> beautifyInnerClipRadius;
    };
    // The flattened edit at the base image's pixel density, turned and
    // optionally framed; nothing without a base.
    std::optional<PointImage> compositeImage(
        const std::optional<PointImage>& fallbackBaseImage, const CompositeOptions& options) const;
    // The bitmap an edit is flattened into: the base's pixel size, ARGB.
    static QImage makeCompositeBitmap(const PointImage& base);

    // Abandons whatever gesture runs (rotation, restore, scrolling capture).
    void cancelInFlightInteraction();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    friend class EditCanvasViewTestAccess;

    // State
    void applyWidgetGeometry();
    EditorSnapshot currentSnapshot() const;
    std::set<int> validSelectedIndexes() const;
    void setSelectedIndexes(const std::set<int>& indexes, std::optional<int> primary);
    void notifySelectionChanged();
    AnnotationPtr annotationForBodyDrag(const AnnotationPtr& annotation, QPointF offset) const;
    AnnotationPtr translatedMosaic(const MosaicAnnotation& mosaic, QPointF offset) const;
    std::optional<int> topmostAnnotationIndex(QPointF point) const;
    std::optional<QPointF> pointerLocation() const;
    void reportHistoryState();

    // Undo
    void recordUndo();
    void captureUndoForPending();
    void commitPendingUndo();
    void apply(const EditorSnapshot& snapshot);
    // Pops a snapshot from one stack, pushes the current state onto the other.
    AnnotationPtr selectedAnnotationOrNull() const;
    // Puts a changed single selection in place unless it is equal enough.
    bool replaceSelectedAnnotation(const AnnotationPtr& changed, bool record);
    bool stepHistory(std::vector<EditorSnapshot>& from, std::vector<EditorSnapshot>& to);

    // Gestures
    void press(QPointF p, Qt::KeyboardModifiers modifiers, int clickCount);
    void drag(QPointF p);
    void release(QPointF p, Qt::KeyboardModifiers modifiers);
    bool performSelectionAction(SelectionAction action);
    void startToolGesture(QPointF p, bool wasEditing);
    void finishToolGesture(Qt::KeyboardModifiers modifiers);
    void createNumberBadge(const PendingNumberCreate& pending);
    void updateMarqueeSelection(QPointF p);
    void eraseAnnotations(const QRectF& rect, EraserSelection& selection);
    bool canShowHoverHighlight() const;
    void setHoveredAnnotationIndex(std::optional<int> index);
    RoughShapeStyle previewRoughStyle(const QRectF& rect) const;
    static void appendStrokePoint(QPointF p, std::optional<std::vector<QPointF>>& points);
    QPointF constrainedShapeEnd(QPointF start, QPointF end, bool shift) const;
    static std::uint64_t randomRoughSeed();

    // Selection chrome and handle drags
    std::optional<int> singleSelectedIndex() const;
    std::optional<SelectionAction> hitTestSelectionAction(QPointF p) const;
    std::optional<HandleDragState::Kind> hitTestSelectionHandle(QPointF p) const;
    void applyHandleDrag(const HandleDragState& state, QPointF currentMouse, bool shift);

    // Commands
    AnnotationPtr annotationForPaste(const AnnotationPtr& annotation, QPointF offset) const;
    QPointF pasteOffset(const std::vector<AnnotationPtr>& pasted) const;
    QPointF adjacentPasteOffsetKeepingAnnotationsVisible(const std::vector<AnnotationPtr>& pasted) const;
    bool stampCurrentEmoji(QPointF point);
    QSizeF fittedInsertedImageSize(const PointImage& image) const;
    QPointF insertionCenter() const;
    QRectF clampedInsertionRect(const QRectF& rect) const;
    void syncNumberCounterAfterMutation(const Annotation& before, const Annotation& after);
    void resetNumberCounterIfNumberAnnotationsAreGone();

    // Hover, cursors, previews
    void hoverMoved(QPointF p);
    void updateEmojiPreview(QPointF p);
    void updateMarkerPreview(std::optional<QPointF> p);
    QRectF markerPreviewRect(QPointF p, double width) const;
    void updateCursor(QPointF p);
    bool applyHostHandleCursor(QPointF canvasPoint);
    void refreshCursorAtCurrentLocation();
    void updateCanvasRect(const QRectF& canvasRect);

    // Text editing
    void beginTextEditing(QPointF bottomLeft, double fontSize, const std::optional<QString>& fontName,
        const QColor& color, bool hasStroke, bool hasCallout, std::optional<QPointF> calloutTip,
        std::optional<QPointF> secondCalloutTip, const QString& initialText, double rotation,
        std::optional<int> replacingIndex);
    void reEditTextAnnotation(int index);
    void handleTextCommit(const QString& text, EditableTextField* field);
    void handleTextCancel(EditableTextField* field);
    void removeTextField(EditableTextField* field);
    TextAnnotation textAnnotationFromField(const EditableTextField& field, const QString& text) const;
    void refontActiveTextField();

    // Drawing
    void drawCanvas(QPainter& painter);
    void drawBaseImage(QPainter& painter);
    void drawCommittedLayer(QPainter& painter, std::optional<QRectF> draggedSpotlight);
    // Committed annotations drawn at the widget's pixels, with what they were drawn from.
    struct AnnotationLayer {
        QImage image;
        std::vector<AnnotationPtr> annotations;
        double brightness = -1;
        QTransform transform;
    };
    void drawAnnotationLayer(AnnotationLayer& layer, std::span<const AnnotationPtr> list, QPainter& painter);
    // The annotations in order, then the dimming around their spotlights.
    void drawAnnotations(QPainter& painter, const QRectF& surfaceBounds, std::span<const AnnotationPtr> list,
        std::optional<QRectF> additionalSpotlightRect) const;
    // The image drawn under the annotations, when there is one.
    const PointImage* shownBaseImage() const;
    // The squares at the widget's corners that a rounded frame cuts into.
    std::array<QRect, 4> roundedCornerSquares() const;
    void drawActiveTextCalloutBackground(QPainter& painter) const;
    void drawHoverHighlight(const Annotation& annotation, QPainter& painter) const;
    void drawSelection(QPainter& painter) const;
    void drawGesturePreviews(QPainter& painter) const;
    void drawMarkerPreview(QPainter& painter) const;

    QSizeF boundsSize_;
    double spotlightBackgroundBrightness_ = 48;
    std::optional<QRectF> captureRect_;
    std::optional<CaptureScreen> captureScreen_;
    std::optional<QImage> preSnapshot_;
    QPointer<SelectionView> hostSelectionView_;
    std::optional<PointImage> overrideBaseImage_;
    std::optional<PointImage> windowBaseImage_;
    EditTool activeTool_ = EditTool::none;
    std::optional<PointImage> previewImage_;
    ImageRotation imageRotation_ = ImageRotation::none;
    double presentationScale_ = 1;
    std::optional<double> beautifyCornerRadius_;
    BeautifyRenderer::CornerMask beautifyCornerMask_;
    std::optional<PointImage> externalBaseImage_;
    bool drawsTransparencyBackdrop_ = true;

    QColor currentColor_;
    bool currentTextStroke_ = false;
    bool currentTextCallout_ = false;
    ShapeFillMode currentShapeFillMode_ = ShapeFillMode::none;
    ShapeStrokeStyle currentShapeStrokeStyle_ = ShapeStrokeStyle::standard;
    double currentLineWidth_ = 4;
    double currentNumberSize_ = 5;
    ArrowStyle currentArrowStyle_ = ArrowStyle::tapered;
    double currentMarkerLineWidth_ = 5;
    QColor currentMarkerColor_;
    double currentMosaicBlockSize_ = 12;
    MosaicStyle currentMosaicStyle_ = MosaicStyle::pixelate;
    double currentMosaicBlurRadius_ = 12;
    double currentFontSize_ = 20;
    std::optional<QString> currentFontName_;
    std::optional<QString> currentEmoji_;

    std::vector<AnnotationPtr> annotations_;
    std::optional<std::vector<QPointF>> currentPenPoints_;
    std::optional<std::vector<QPointF>> currentMarkerPoints_;
    std::optional<QPointF> shapeStart_;
    std::optional<QPointF> shapeCurrent_;
    std::optional<std::uint64_t> shapeRoughSeed_;
    std::optional<PointImage> magnifierBaseImage_;
    int numberCounter_ = 1;
    QPointer<EditableTextField> activeTextField_;
    std::shared_ptr<const TextAnnotation> editingOriginalAnnotation_;
    std::optional<int> editingOriginalIndex_;
    std::optional<DragState> dragState_;
    std::optional<PendingNumberCreate> pendingNumberCreate_;
    std::optional<PendingTextCreate> pendingTextCreate_;
    std::optional<QPointF> emojiPreviewPoint_;
    std::optional<QPointF> markerPreviewPoint_;
    std::optional<int> hoveredAnnotationIndex_;
    std::optional<EraserSelection> eraserSelection_;
    std::optional<MarqueeSelection> marqueeSelection_;
    std::set<int> selectedIndexes_;
    std::optional<int> primarySelectedIndex_;
    std::optional<HandleDragState> handleDragState_;
    std::vector<EditorSnapshot> undoStack_;
    std::vector<EditorSnapshot> redoStack_;
    std::optional<RestorableState> confirmDoubleClickBaseline_;
    std::optional<EditorSnapshot> pendingSnapshot_;
    bool selectionAdjustmentDirty_ = false;
    // The base image scaled to the widget's pixels, rebuilt when either changes.
    mutable QImage scaledBaseCache_;
    mutable qint64 scaledBaseCacheKey_ = 0;
    // Whether the image with this cache key has no see-through pixel.
    mutable std::optional<std::pair<qint64, bool>> baseOpacity_;
    // Those below the selection, and those above it; the selected ones are drawn live.
    AnnotationLayer lowerLayer_;
    AnnotationLayer upperLayer_;
};
