#pragma once

#include "Editor/Annotations/Annotation.h"
#include "Editor/Canvas/BeautifyContainerView.h"
#include "Editor/Canvas/EditCanvasView.h"
#include "Editor/Canvas/EditTool.h"
#include "Editor/Toolbar/EditorShortcutBinding.h"
#include "Editor/Toolbar/ToolbarItemID.h"
#include "Editor/Window/BeautifySubToolbar.h"
#include "Editor/Window/EditorParkedState.h"
#include "Editor/Window/EditorScrollView.h"
#include "Editor/Window/EditorServices.h"
#include "Editor/Window/EditorStyle.h"
#include "Editor/Window/ToolbarView.h"
#include "Editor/Window/WindowCaptureWaitPanel.h"
#include "Handoffs/EditWindowControlling.h"
#include "UI/KeyboardFocusReturn.h"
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

class EditableTextField;
class EditorScrollCaptureSession;
class EmojiSubToolbar;
class QRCodeChoiceOverlayView;
class SelectionChromeOverlay;
class QMenu;
class QWindow;
class SelectionView;
class X11DesktopPlacement;
struct QRCodeDetection;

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
    void moveToDisplay(QScreen* screen, const QRectF& selectionRect, const QRectF& selectionViewRect,
        const QRectF& captureRect) override;
    void tearDown() override;
    bool isWindowCapture() const override { return isWindowCapture_; }
    void setIsWindowCapture(bool value) override { isWindowCapture_ = value; }
    bool isScrollCapturing() const override;
    bool isScrollCaptureFinalizing() const override;
    bool isCropping() const override;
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
    // Items this build cannot run, or whose receiver is missing, show disabled.
    bool isAvailable(ToolbarItemID item) const;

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

    // --- Style bars, emoji, rotation, beautify, QR codes, inserted images, hand-offs ---
    void showSubToolbar(EditTool tool);
    QWidget* subToolbarView() const { return subToolbarView_; }
    QWidget* emojiPopover() const { return emojiPopover_; }
    QWidget* beautifyPresetPopover() const { return beautifyPresetPopover_; }
    void showEmojiPicker(QWidget* anchor, EmojiSubToolbar* bar);
    void selectEmoji(const QString& emoji, EmojiSubToolbar* bar, bool promotesToRecent);
    void promoteRecentEmoji(const QString& emoji);
    void handleEmojiStamped();
    // The row of the emoji bar: the recent ones, topped up with the defaults to ten.
    static QStringList recentEmojiChoices(const QStringList& recent);
    static const QStringList& defaultRecentEmojiChoices();
    const QStringList& recentEmojis() const { return style_.recentEmojis; }
    void showRotationSubToolbar();
    void rotateImage(bool clockwise);
    void layoutRotatedImage();
    bool isBeautifyActive() const { return isBeautifyActive_; }
    const std::optional<BeautifyPreset>& currentBeautifyPreset() const { return currentBeautifyPreset_; }
    double currentBeautifyShadowSize() const { return currentBeautifyShadowSize_; }
    BeautifySubToolbar* beautifySubToolbarView() const;
    void activateBeautify();
    void deactivateBeautify();
    void applyBeautifyPreset(const BeautifyPreset& preset);
    void applyBeautifyShadowSize(double size);
    void finishBeautifyShadowSizeAdjustment(bool repositionChrome);
    void showBeautifyPresetPicker(QWidget* anchor, BeautifySubToolbar* bar);
    void applyBeautifyState(const EditorParkedState::BeautifyState& state);
    void performQRCodeRecognition();
    void dismissQRCodeOverlay();
    QRCodeChoiceOverlayView* qrCodeOverlayView() const;
    // Shows a menu under the item's button; a menu closed without a choice
    // gives the editor the keyboard back.
    void popUpToolbarMenu(QMenu* menu, ToolbarItemID item);
    void showInsertImageMenu();
    // Decodes the clipboard's image off the main thread and inserts it; one
    // larger than the decoder's limits is refused with a toast.
    void insertImageFromClipboard();
    void insertImageFromFile();
    // Decodes the file off the main thread and inserts it, when it is a regular
    // file holding a whole image within the decoder's limits.
    void insertImageFile(const QString& path);
    QFileDialog* insertImageDialog() const { return insertImageDialog_; }
    void upload();
    void performOCR();
    void performScreenshotTranslation();
    bool pinFromKeyboard();
    // Picks a colour anywhere on screen; the editor keeps it as the extra
    // swatch of its colour rows.
    void pickColor();
    bool isPickingColor() const { return isPickingColor_; }
    SelectionChromeOverlay* selectionChrome() const;
    EditorScrollCaptureSession* scrollCaptureSession() const { return scrollCapture_.get(); }
    bool shouldShowSelectionChrome() const;
    static std::optional<QString> sizeLabelText(QSizeF size);
    static QString cropSizeLabelText(QSizeF size);

private:
    // The scrolling capture runs the editor's chrome while it lasts.
    friend class EditorScrollCaptureSession;

    // Style bars
    std::optional<QRectF> subToolbarAnchor() const;
    void placeFloatingBar(QWidget* bar, QSizeF size, double beautifyOffset) const;
    void repositionStyleBars();
    void closePopovers();
    void addSubToolbar(QWidget* bar);
    void showColorSizeSubToolbar(EditTool tool);
    void showTextSubToolbar();
    void showSpotlightSubToolbar();
    void showMosaicSubToolbar();
    void showEmojiSubToolbar();
    void editSingleSelection(const std::function<AnnotationPtr(const AnnotationPtr&)>& edit, bool live);
    void sizeChanged(EditTool tool, double value);
    void beginLiveAdjustment();
    void endLiveAdjustment();
    void tearDownTools();
    // Beautify
    void showBeautifySubToolbar(const BeautifyPreset& selecting);
    void promoteBeautifyPresetToToolbar(const BeautifyPreset& preset, BeautifySubToolbar* bar);
    void loadBeautifyWallpaper(const QString& presetID);
    void updateCanvasFrameForBeautify();
    // Where the canvas's scroll view goes: the selection, or with beautify the
    // framed image around it.
    QRectF canvasFrameRect() const;
    BeautifySubToolbar::WallpaperLoader wallpaperLoader() const;
    void applyBeautifyContainerState(const BeautifyPreset& preset, double shadowSize);
    // Gives the framed canvas the current base image and its corner radius.
    void updateBeautifyBaseImage();
    // The base a window capture is shown and flattened on: the window's own
    // image, else the snapshot crop with rounded corners; any other base as it is.
    std::optional<PointImage> windowShapedBaseImage(std::optional<PointImage> base) const;
    void finishBeautifyChange();
    // QR codes
    void clearActiveToolForQRCodeRecognition();
    void handleQRCodeDetections(const std::vector<QRCodeDetection>& detections);
    void copyQRCodePayload(const QString& payload);
    void setQRCodeButtonSelected(bool selected);
    // Hand-offs
    // Tears the editor down and completes it without an image.
    void endWithoutImage();
    void performRecognition(bool translate);
    std::optional<PointImage> recognitionImage() const;
    // Colour picker
    void handlePickedColor(const QColor& color);
    void cancelColorPicking();
    // Selection chrome
    void updateSelectionChromePresentation();

private:
    static EditorKeyPress keyPress(const QKeyEvent& event);
    SelectionView* host() const;
    QRectF hostBounds() const;
    void placeInHost(QWidget* widget, const QRectF& viewRect) const;
    // The picture stops following the screen behind the selection: what it
    // shows becomes its own image. False when there is no picture.
    bool keepPictureApartFromScreen();
    const std::optional<PointImage>& editedOverrideImage() const;

    // Building and layout
    void installCanvasCallbacks();
    void showToolbar();
    void wireToolbarCallbacks(ToolbarView& strip);
    void repositionFloatingChrome();
    void placeCanvas();
    // The canvas, its frame and the chrome go where the selection now is.
    void layOutAtSelection();
    void resizeCanvas(QSizeF contentSize);
    void updateCaptureActionAvailability();
    void updateEditorInteractionState();
    // Raises the editor's window and gives it the keyboard back.
    void bringEditorToFront(KeyboardFocusReturn::Hold hold = KeyboardFocusReturn::Hold::untilTaken);
    // Keeps the host window on every desktop, or on the one it was first shown on.
    void placeOnDesktops(QWindow* window);
    void insertDecodedImage(const std::optional<PointImage>& image);
    // What has the keyboard in the editor: the text field being typed in,
    // else the canvas while a tool or a long image is on it, else the
    // selection view.
    QWidget* keyboardFocusTarget() const;
    // Scroll capture, its finishing and the long-image crop take only their own keys.
    bool keyboardEntryPointsPaused() const;

    // Style
    void pushCurrentStyleToCanvas();
    void textEditingChanged(EditableTextField* field);
    // While a text is typed, clicks on the style bars leave it the keyboard.
    void updateStyleBarFocus();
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
    double currentBeautifyShadowSize_ = 24;

    bool isSaving_ = false;
    bool isShown_ = false;

    QPointer<QWidget> subToolbarView_;
    QPointer<QWidget> emojiPopover_;
    QPointer<QWidget> beautifyPresetPopover_;
    QPointer<QWidget> beautifySubToolbar_;
    QPointer<QWidget> qrCodeOverlay_;
    QPointer<QWidget> selectionChrome_;
    QPointer<QFileDialog> insertImageDialog_;
    std::optional<BeautifyPreset> currentBeautifyPreset_;
    bool isAdjustingBeautifyShadowSize_ = false;
    int qrCodeDetectionGeneration_ = 0;
    // A newer request or the tools' teardown makes an image still decoding stale.
    int insertImageGeneration_ = 0;
    bool isPickingColor_ = false;
    // The desktops the host window shows on, once the editor has been brought to the front.
    std::unique_ptr<X11DesktopPlacement> desktopPlacement_;
    // Last: it ends its capture while the editor's parts still exist.
    std::unique_ptr<EditorScrollCaptureSession> scrollCapture_;
};
