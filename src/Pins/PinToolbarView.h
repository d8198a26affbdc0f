#pragma once

#include <QWidget>

#include <functional>

class FadingDropShadowEffect;
class PinToolbarDragButton;
class PinToolbarIconButton;
class PinToolbarZoomButton;
class QMouseEvent;
class QNativeGestureEvent;
class QWheelEvent;

// The hover toolbar of an image pin: close, drag out, edit, recognise text,
// copy and the zoom percentage. It has no behaviour of its own: buttons and
// pointer, wheel and pinch events go to the host through the closures.
class PinToolbarView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double preferredWidth = 202;
    static constexpr double preferredHeight = 32;

    explicit PinToolbarView(QWidget* parent = nullptr);

    std::function<void()> onEdit;
    std::function<void()> onOCR;
    std::function<void()> onCopy;
    std::function<void(QMouseEvent*)> onDrag;
    std::function<void()> onResetZoom;
    std::function<void()> onClose;
    std::function<void()> onPointerEvent;
    std::function<void(QWheelEvent*)> onScrollWheel;
    std::function<void(QNativeGestureEvent*)> onMagnify;

    bool isOCRActive() const { return isOCRActive_; }
    void setOCRActive(bool active);
    double zoomScale() const { return zoomScale_; }
    void setZoomScale(double scale);

    PinToolbarIconButton* editButton() const { return editButton_; }
    PinToolbarIconButton* ocrButton() const { return ocrButton_; }
    PinToolbarIconButton* copyButton() const { return copyButton_; }
    PinToolbarDragButton* dragButton() const { return dragButton_; }
    PinToolbarZoomButton* zoomLabel() const { return zoomLabel_; }
    PinToolbarIconButton* closeButton() const { return closeButton_; }
    // The bar's shadow, which also fades the bar in and out.
    FadingDropShadowEffect* shadow() const { return shadow_; }

    // How many of drag, edit, OCR and copy (in that order) a width hides.
    static int hiddenButtonCount(double width);
    // Hands a wheel or pinch event that reached a button on to the toolbar
    // that holds it, so that zooming works over the buttons; false for any
    // other event.
    static bool forwardZoomEvent(QWidget* button, QEvent* event);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void layoutButtons();
    void pointerEvent();

    PinToolbarIconButton* editButton_;
    PinToolbarIconButton* ocrButton_;
    PinToolbarIconButton* copyButton_;
    PinToolbarDragButton* dragButton_;
    PinToolbarZoomButton* zoomLabel_;
    PinToolbarIconButton* closeButton_;
    FadingDropShadowEffect* shadow_ = nullptr;
    bool isOCRActive_ = false;
    double zoomScale_ = 1;
};
