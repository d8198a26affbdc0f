#pragma once

#include "Capture/Overlay/EditWindowControlling.h"
#include "Editor/Annotations/Annotation.h"
#include "Editor/Canvas/BeautifyContainerView.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "Editor/Canvas/EditTool.h"
#include "Editor/Window/EditorScrollView.h"
#include "Editor/Window/EditorServices.h"
#include "Editor/Window/EditorShortcutBinding.h"
#include "Editor/Window/EditorStyle.h"
#include "Editor/Window/ToolbarItemID.h"
#include "Editor/Window/ToolbarView.h"
#include "Editor/Window/WindowCaptureWaitPanel.h"
#include "Utilities/PointImage.h"
#include "Utilities/ScreenshotImageQuality.h"

#include <QFileDialog>

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

class SelectionView;

// The in-place editor. It has no window of its own: it builds the canvas,
// its scroll view and the toolbar strips inside the capture session's
// selection view, over the frozen screen, exactly where the selection is,
// and ends with one final action. Main thread only.
class EditWindowController final : public QObject, public EditWindowControlling {
    Q_OBJECT
public:
    EditWindowController(EditWindowControllerSetup setup, EditorServices services);
    ~EditWindowController() override;

    // A factory for the capture session.
    static EditWindowControllerFactory factory(EditorServices services);

    // --- The session's interface ---
    void show() override;
    void updateLayout(const QRectF& selectionRect, const QRectF& selectionViewRect, const QRectF& captureRect) override;
    void tearDown() override;
    bool isWindowCapture() const override { return isWindowCapture_; }
    void setIsWindowCapture(bool value) override { isWindowCapture_ = value; }
    // This build has no scrolling capture.
    bool isScrollCapturing() const override { return false; }
    bool isScrollCaptureFinalizing() const override { return false; }
    bool isCropping() const override { return false; }
    bool isShowingWindowCaptureWait() const override { return waitPanel_ != nullptr; }
    void cancelWindowCaptureWait() override;
    bool hasCanvas() const override { return canvas_ != nullptr; }
    bool hasActiveTextField() const override;
    void attachWindowCapturePreparation(std::shared_ptr<WindowCapturePreparation> preparation) override;
    bool handleScrollCaptureKeyEvent(const QKeyEvent& event) override;
    bool handleWindowCaptureWaitKeyDown(const QKeyEvent& event) override;
    bool undoFromKeyboard(const QKeyEvent& event) override;
    bool redoFromKeyboard(const QKeyEvent& event) override;
    bool handleAnnotationClipboardShortcutFromKeyboard(const QKeyEvent& event) override;
    bool nudgeSelectedAnnotationFromKeyboard(const QKeyEvent& event) override;
    bool deleteSelectedAnnotation() override;
    bool handleEditorShortcutFromKeyboard(const QKeyEvent& event) override;
    bool handleCanvasConfirmDoubleClick(const QMouseEvent& event) override;
    void stopScrollCapture(bool incomplete) override;
    void confirmCrop() override;
    void confirm() override;
    void save() override;
    void pin() override;
    std::shared_ptr<const EditWindowRestorableState> restorableState() const override;
    void restoreState(const EditWindowRestorableState& state) override;

    // --- Commands ---
    // Runs one toolbar item; the result tells a keyboard caller whether the
    // key was used.
    bool performToolbarItem(ToolbarItemID item, bool togglesSelectedTool);
    bool handleEditorShortcut(const EditorKeyPress& press);
    void selectTool(EditTool tool);
    void setShapeFillMode(ShapeFillMode mode);
    void setShapeStrokeStyle(ShapeStrokeStyle style);
    void setArrowStyle(ArrowStyle style);
    void setCurrentDrawingColor(const QColor& color);
    void setCurrentMarkerColor(const QColor& color);
    void setCurrentNumberSize(double size);
    void setCurrentMarkerLineWidth(double width);
    void updateHistoryButtons(bool canUndo, bool canRedo);
    // Items this build cannot run yet are shown disabled.
    static bool isAvailable(ToolbarItemID item);

    // --- The flatten ---
    // Nothing without any base image or preview.
    std::optional<PointImage> currentCompositeImage() const;
    // The canvas's size for a selection size.
    QSizeF canvasContentSize(QSizeF selectionSize) const;

    // --- State, for the session's tests and our own ---
    EditTool activeTool() const { return activeTool_; }
    const EditorStyle& currentStyle() const { return style_; }
    EditCanvasView* canvasView() const { return canvas_; }
    EditorScrollView* canvasScrollView() const { return scrollView_; }
    ToolbarView* toolbarView() const { return toolbar_; }
    ToolbarView* sideToolbarView() const { return sideToolbar_; }
    std::vector<ToolbarView*> toolbars() const;
    QFileDialog* saveDialog() const { return saveDialog_; }
    bool isSaving() const { return isSaving_; }
    const QRectF& selectionViewRect() const { return selectionViewRect_; }
    const std::optional<QRectF>& overrideBaseImageCropRect() const { return overrideBaseImageCropRect_; }

private:
    static EditorKeyPress keyPress(const QKeyEvent& event);
    SelectionView* host() const;
    QRectF hostBounds() const;
    void placeInHost(QWidget* widget, const QRectF& viewRect) const;
    const std::optional<PointImage>& editedOverrideImage() const;

    // Building and layout
    void installCanvasCallbacks();
    void showToolbar();
    void wireToolbarCallbacks(ToolbarView& strip);
    void repositionFloatingChrome();
    void placeCanvas();
    void resizeCanvas(QSizeF contentSize);
    void updateCaptureActionAvailability();
    void updateEditorInteractionState();
    void bringEditorToFront();

    // Style
    void pushCurrentStyleToCanvas();
    void annotationSelected(const AnnotationPtr& annotation);
    void seedCurrentValues(const Annotation& annotation);
    static std::optional<EditTool> tool(const Annotation& annotation);
    void editSelectedAnnotation(const std::function<AnnotationPtr(const AnnotationPtr&)>& edit);

    // Window capture wait
    bool deferUntilWindowCaptureReady(ToolbarItemID item);
    void detachWindowCapturePreparation();
    void applyPreparedWindowImage(const PointImage& image);
    void endWindowCaptureWait(bool runParkedAction);

    // Final actions
    void finishWithoutImage();
    void recordSelection();
    void promptForSaveLocation(const PointImage& image, ScreenshotImageQuality quality);
    void finishSave(const PointImage& image, ScreenshotImageQuality quality, std::optional<QString> chosenPath);
    void setInert(bool inert);

    EditWindowControllerSetup setup_;
    EditorServices services_;

    QPointer<EditorScrollView> scrollView_;
    QPointer<EditCanvasView> canvas_;
    QPointer<BeautifyContainerView> container_;
    QPointer<ToolbarView> toolbar_;
    QPointer<ToolbarView> sideToolbar_;
    QPointer<WindowCaptureWaitPanel> waitPanel_;
    QPointer<QFileDialog> saveDialog_;

    QRectF captureRect_;
    QRectF selectionRect_;
    QRectF selectionViewRect_;
    std::optional<QRectF> moveSelectionStartRect_;

    std::optional<PointImage> overrideBaseImage_;
    std::optional<QRectF> overrideBaseImageCropRect_;
    std::optional<PointImage> croppedOverrideBaseImage_;
    std::optional<PointImage> windowBaseImage_;
    bool isWindowCapture_ = false;

    std::shared_ptr<WindowCapturePreparation> windowCapturePreparation_;
    std::optional<QUuid> windowCaptureObserver_;
    std::optional<ToolbarItemID> pendingWindowCaptureAction_;

    EditTool activeTool_ = EditTool::none;
    EditorStyle style_;
    bool isBeautifyActive_ = false;
    std::optional<QString> currentBeautifyPresetID_;
    double currentBeautifyShadowSize_ = 24;

    bool isSaving_ = false;
    bool isShown_ = false;
};
