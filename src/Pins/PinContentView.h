/*
 * Keeps an image pin's zoom factor, window frame, toolbar and recognised-text overlay in step.
 * Wheel and pinch input ends in applyZoom, which stores the new factor and resizes the PinWindow,
 * or the widget itself when there is no window. An interactive zoom and a window animation are the
 * two states behind isResizing, and both report their start and end through resizingStateChanged,
 * which hides or restores the text overlay. The preview and the text recognition finish later, so
 * each carries a QUuid and its answer is dropped once the stored id has moved on.
 */
#pragma once

#include "Platform/BackgroundTask.h"
#include "Translation/RecognizedText.h"
#include "Utilities/PointImage.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRectF>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class FadingDropShadowEffect;
class OCRLineSelectionOverlayView;
class PinToolbarView;
class PinWindow;
class QNativeGestureEvent;
class QPropertyAnimation;
class QTimer;
class QWheelEvent;

// The content of an image pin: the image stretched over the whole window, the
// hover toolbar near the top-left corner of the image's opaque body, zoom by
// wheel and pinch (the window grows and shrinks), copy, drag-out and the hand
// over to the editor. Geometry is in y-up view points.
class PinContentView final : public QWidget {
    Q_OBJECT
public:
    // applyZoom clamps to these limits before storing a factor, so a 400 x 300 pin can range from
    // 100 x 75 to 2000 x 1500 points.
    static constexpr double minZoom = 0.25;
    static constexpr double maxZoom = 5.0;
    static constexpr int toolbarAutoHideMs = 2000;
    static constexpr int interactiveZoomEndMs = 100;
    // Elapsed time is divided by this to get the animation's progress, so its length does not
    // depend on how often the timer fires.
    static constexpr double windowAnimationS = 0.22;

    explicit PinContentView(QSizeF size, QWidget* parent = nullptr);
    ~PinContentView() override;

    const std::optional<PointImage>& image() const { return image_; }
    // Resets zoom, preview, content rectangle and recognised text.
    void setImage(std::optional<PointImage> image);
    PinWindow* pinWindow() const;
    void setPinWindow(PinWindow* window);

    QSizeF baseImageSize() const { return baseImageSize_; }
    PinToolbarView* toolbar() const { return toolbar_; }
    double zoomScale() const { return zoomScale_; }
    bool isToolbarVisible() const { return isToolbarVisible_; }
    bool isZoomingInteractively() const { return isZoomingInteractively_; }
    bool isWindowAnimating() const { return isWindowAnimating_; }
    QRectF normalizedImageContentRect() const { return normalizedImageContentRect_; }
    // Empty until the renderer has answered, and it stays empty when no preview could be made, so
    // callers must cope without one.
    const std::optional<QImage>& interactivePreviewImage() const { return interactivePreviewImage_; }

    // Whether the desktop asks for less motion (no such setting on X11).
    std::function<bool()> reducesMotion = [] { return false; };
    // How long a dragged-out file is kept after its drag ended.
    int dragFileRemovalDelayMs = 600 * 1000;

    // Image geometry and toolbar.
    QRectF imageArea() const;
    QRectF contentRect() const;
    void updateImageInteractionGeometry();
    void refreshToolbarVisibility(bool animated);
    void setToolbarVisible(bool visible, bool animated);
    void updateToolbarHover(QPointF viewPoint, bool animated);
    void editPinnedImage();

    // Zoom.
    void handleScrollWheel(QWheelEvent* event, bool focusesAtEventLocation);
    void handleMagnify(QNativeGestureEvent* event, bool focusesAtEventLocation);
    // The factor is absolute, not relative to the current zoom. The focus is a unit point within
    // the view, as imageUnitPoint returns it.
    void applyZoom(double factor, std::optional<QPointF> focus);
    std::optional<QPointF> imageUnitPoint(QPointF viewPoint) const;
    void resetZoomTo100Percent();
    // Jumps to the target frame, whereas cancelWindowAnimation leaves the window where it has got
    // to.
    void finishWindowAnimationImmediately();
    // Moves the frame into the visible area without changing its size, even when it is too large
    // to fit.
    static QRectF clampedWindowFrame(const QRectF& frame, const QRectF& visibleFrame);

    // Recognised text.
    void toggleOCRSelection();
    bool isOCRSelectionEnabled() const { return isOCRSelectionEnabled_; }
    bool hasOCRResult() const { return hasOCRResult_; }
    // Follows from the stored task, so code that ends or abandons a run must also reset
    // ocrRecognitionTask_.
    bool isRecognizing() const { return ocrRecognitionTask_.has_value(); }
    OCRLineSelectionOverlayView* ocrOverlay() const { return ocrOverlay_; }

    // Copy and drag-out.
    void copyPinnedImage();
    void beginPinnedImageDrag(QMouseEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void setupToolbar();
    void layoutGeometry(bool animated);
    void scheduleToolbarAutoHideIfNeeded();
    void handleToolbarAutoHide();
    void cancelToolbarAutoHide();
    std::optional<QPointF> pointerInView() const;
    // Event positions pass through here before imageUnitPoint, which expects y-up view points.
    QPointF toView(QPointF widgetPoint) const;
    // While this holds, the text overlay is hidden and a drag-out is refused.
    bool isResizing() const { return isZoomingInteractively_ || isWindowAnimating_; }
    void closePin();

    void prepareInteractivePreview();
    void beginInteractiveZoom();
    void scheduleInteractiveZoomEnd();
    void finishInteractiveZoom();
    void resizeWindow(double factor, std::optional<QPointF> focus);
    void animateWindow(const QRectF& target);
    void cancelWindowAnimation();
    void windowAnimationTick();
    void setWindowAnimating(bool animating);
    void resizingStateChanged();
    void refreshOCROverlayVisibility();
    void setOCRSelectionEnabled(bool enabled);
    void startOCRRecognitionIfNeeded();
    void applyOCRResult(const OCRResult& result, const PointImage& recognized);
    void failOCR(const QString& message);
    void resetOCRSelection();
    bool handleOCRKeyEquivalent(QKeyEvent* event);
    void copyFinishedSelection(const QString& text, const QList<int>& lineIndices, bool finished);

    std::optional<PointImage> image_;
    // Becomes null by itself when the window is destroyed, which is why each use checks it first.
    QPointer<PinWindow> pinWindow_;
    // The pin's size at zoom 1. Zoomed sizes are computed from it and not from the current frame,
    // so rounding does not build up: 400 x 300 at 1.5 gives 600 x 450.
    QSizeF baseImageSize_;
    PinToolbarView* toolbar_;
    // The toolbar's own shadow effect, which fades it too.
    FadingDropShadowEffect* toolbarOpacity_;
    QPropertyAnimation* toolbarFade_;
    double zoomScale_ = 1;
    std::optional<QImage> interactivePreviewImage_;
    // Replaced whenever a new preview is prepared. A callback holding an older value discards its
    // image.
    QUuid interactivePreviewGeneration_;
    QTimer* interactiveZoomEndTimer_;
    QTimer* windowAnimationTimer_;
    QUuid windowAnimationGeneration_;
    // Set while an animation is under way; without it a tick just stops the timer.
    std::optional<QRectF> windowAnimationTargetFrame_;
    // Stays fixed during the animation, since each tick interpolates from here and not from the
    // previous frame.
    QRectF windowAnimationStartFrame_;
    QElapsedTimer windowAnimationClock_;
    bool isZoomingInteractively_ = false;
    bool isWindowAnimating_ = false;
    // In fractions of the image; the unit rectangle stands for the whole image.
    QRectF normalizedImageContentRect_ { 0, 0, 1, 1 };
    bool isToolbarVisible_ = false;
    QTimer* toolbarAutoHideTimer_;
    bool toolbarIsSuppressedAfterAutoHide_ = false;
    OCRLineSelectionOverlayView* ocrOverlay_;
    bool isOCRSelectionEnabled_ = false;
    // Also true for a finished run that found no text, so that the same image is not recognised
    // again.
    bool hasOCRResult_ = false;
    // The provider the stored result belongs to, empty until the first toggle.
    std::optional<OCRProviderKind> ocrProviderKind_;
    QUuid ocrRunID_;
    std::optional<BackgroundTask<OCRResult>> ocrRecognitionTask_;
};
