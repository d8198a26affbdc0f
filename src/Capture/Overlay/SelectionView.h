#pragma once

#include "Capture/Overlay/SelectionViewDelegate.h"
#include "UI/FramePresentationWatch.h"
#include "Utilities/PointImage.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class WindowDetector;

// The surface a capture session selects on, one per display: the frozen
// snapshot, the dimmed outside of the region, its dashed border, handles and
// size label, the hovered window's highlight. All geometry is in the view's
// own points with y growing upwards (origin at the display's bottom left);
// Qt's events and painting are converted at the edge with YUpGeometry.
class SelectionView : public QWidget {
    Q_OBJECT
public:
    enum class HandlePosition {
        topLeft,
        topRight,
        bottomLeft,
        bottomRight,
        topCenter,
        bottomCenter,
        leftCenter,
        rightCenter
    };
    static constexpr std::array<HandlePosition, 8> allHandlePositions { HandlePosition::topLeft,
        HandlePosition::topRight, HandlePosition::bottomLeft, HandlePosition::bottomRight, HandlePosition::topCenter,
        HandlePosition::bottomCenter, HandlePosition::leftCenter, HandlePosition::rightCenter };

    static constexpr double windowClickThreshold = 4;
    static constexpr double handleSize = 8;
    static constexpr double handleHitSize = 12;
    static constexpr double borderWidth = 2;
    static constexpr double dimmingOverlayAlpha = 0.45;
    static constexpr double minimumSelectionSize = 5;

    explicit SelectionView(QWidget* parent = nullptr);
    ~SelectionView() override;

    // --- Shared selection geometry (y-up points) ---
    static std::vector<QPointF> handlePositions(const QRectF& rect);
    static std::optional<HandlePosition> hitTestHandle(QPointF point, const QRectF& rect, double hitSize);
    static Qt::CursorShape cursorForHandle(HandlePosition handle);
    // A move kept inside the limits; the size never changes.
    static QRectF moveClamped(const QRectF& candidate, const QRectF& limits);
    // A handle drag without aspect lock; edges stop 5 points short of the opposite one.
    static QRectF freeResized(const QRectF& original, HandlePosition handle, QPointF pointer, const QRectF& limits);
    // A new region drawn with a locked width / height ratio, never leaving the bounds.
    static QRectF aspectLockedDrawing(QPointF anchor, QPointF pointer, double aspectRatio, const QRectF& bounds);
    static bool ratioLocks(std::optional<double> ratio);
    // The size chip above a rectangle: its text, its chip rectangle (y-up) and drawing.
    static QString sizeLabelText(const QRectF& rect, const std::optional<QString>& text);
    static QRectF sizeLabelChipRect(const QRectF& rect, const std::optional<QString>& text);
    static void drawSizeLabel(
        QPainter& painter, const QRectF& rect, const std::optional<QString>& text, double viewHeight);

    // --- Properties set by the session and the editor ---
    SelectionViewDelegate* delegate() const { return delegate_; }
    void setDelegate(SelectionViewDelegate* delegate) { delegate_ = delegate; }
    std::function<void()> onFirstDrawCompleted;
    std::function<void()> onFirstFramePresented;

    bool annotationToolActive() const { return annotationToolActive_; }
    void setAnnotationToolActive(bool value) { annotationToolActive_ = value; }
    bool mayActivateAppForCursor() const { return mayActivateAppForCursor_; }
    void setMayActivateAppForCursor(bool value) { mayActivateAppForCursor_ = value; }
    bool selectionLocked() const { return selectionLocked_; }
    void setSelectionLocked(bool value);
    bool scrollCaptureActive() const { return scrollCaptureActive_; }
    void setScrollCaptureActive(bool value) { scrollCaptureActive_ = value; }
    bool selectionInteractionEnabled() const { return selectionInteractionEnabled_; }
    void setSelectionInteractionEnabled(bool value);
    std::optional<QRectF> selectionAdjustmentBounds() const { return selectionAdjustmentBounds_; }
    void setSelectionAdjustmentBounds(std::optional<QRectF> value) { selectionAdjustmentBounds_ = value; }
    std::optional<double> aspectRatio() const { return aspectRatio_; }
    void setAspectRatio(std::optional<double> value) { aspectRatio_ = value; }
    std::optional<QString> selectionSizeLabelOverride() const { return selectionSizeLabelOverride_; }
    void setSelectionSizeLabelOverride(std::optional<QString> value);
    const PointImage& backgroundSnapshot() const { return backgroundSnapshot_; }
    void setBackgroundSnapshot(const PointImage& snapshot);
    void setBackgroundSnapshot(const QImage& image, QSizeF pointSize);
    void cancelFirstFramePresentationTracking();
    // The panel has just been mapped over the snapshot the window system
    // draws itself: the first frame counts from the map, not the first paint.
    void firstFrameShownByServer();
    WindowDetector* windowDetector() const { return windowDetector_; }
    void setWindowDetector(WindowDetector* detector) { windowDetector_ = detector; }

    // --- Operations ---
    std::optional<QRectF> currentSelectionRect() const { return selectionRect_; }
    void refreshHoverAtCurrentMouseLocation();
    void updateSelectionRect(const QRectF& rect);
    void moveByExternalDrag(QSizeF deltaFromOriginal, const QRectF& originalRect);
    void finalizeExternalDrag();
    void resizeByExternalDrag(HandlePosition handle, const QRectF& originalRect, QPointF currentPoint);
    void finalizeExternalResize();
    void refreshCursorRects();
    // `point` is in `from`'s widget coordinates.
    bool setResizeCursorIfNeeded(QPointF widgetPoint, QWidget* from);

    // The view's own y-up bounds.
    QRectF viewBounds() const { return QRectF(0, 0, width(), height()); }
    // For tests and the session: what is highlighted and what state the view is in.
    enum class State { idle, drawing, selected };
    State state() const { return state_; }
    std::optional<QRectF> hoverWindowRect() const { return hoverWindowRect_; }
    std::optional<quint32> hoverWindowID() const { return hoverWindowID_; }
    // Widget point <-> y-up view point.
    QPointF viewPoint(QPointF widgetPoint) const;
    QPointF widgetPoint(QPointF viewPoint) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    enum class DragKind { none, resize, drawNew, move };
    struct DragAction {
        DragKind kind = DragKind::none;
        HandlePosition handle = HandlePosition::topLeft;
    };

    static QRectF aspectLockedRect(const QRectF& from, const QRectF& original, HandlePosition handle,
        double aspectRatio, double minimumSize, const QRectF& bounds);

    void press(QPointF p, int clickCount);
    void drag(QPointF p);
    void dragged(QPointF p);
    void updateCursor(QPointF p);
    void updateWindowHover(QPointF screenPoint);
    void clearHover();
    void drawHandles(QPainter& painter, const QRectF& rect);
    QRectF limits() const;
    QPointF screenPoint(QPointF widgetPoint) const;
    void startFirstFrameWatch(FramePresentationWatch::From from);

    SelectionViewDelegate* delegate_ = nullptr;
    FramePresentationWatch* firstFrameWatch_ = nullptr;
    bool didReportFirstDraw_ = false;
    bool didScheduleFirstFramePresentation_ = false;
    State state_ = State::idle;
    DragAction dragAction_;
    QPointF selectionOrigin_;
    std::optional<QRectF> selectionRect_;
    QPointF dragStart_;
    QRectF dragOriginalRect_;
    bool annotationToolActive_ = false;
    bool mayActivateAppForCursor_ = true;
    bool selectionLocked_ = false;
    bool scrollCaptureActive_ = false;
    bool selectionInteractionEnabled_ = true;
    std::optional<QRectF> selectionAdjustmentBounds_;
    std::optional<double> aspectRatio_;
    std::optional<QString> selectionSizeLabelOverride_;
    PointImage backgroundSnapshot_;
    WindowDetector* windowDetector_ = nullptr;
    std::optional<QRectF> hoverWindowRect_;
    std::optional<QRectF> hoverWindowFullRect_;
    std::optional<quint32> hoverWindowID_;
    std::optional<QRectF> pendingWindowRect_;
    std::optional<quint32> pendingWindowID_;
};
