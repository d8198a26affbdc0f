/*
 * Draws a pinned image across the whole widget and decides when its toolbar shows. Mouse events,
 * layout changes and the toolbar's own pointer events lead to updateToolbarHover, which picks the
 * state from the pointer's place; setToolbarVisible then shows, hides or fades. A timer hides the
 * toolbar over a resting pointer, and a suppression flag keeps it hidden afterwards. Hit tests use
 * view coordinates with y upwards, so widget points go through toView first.
 */
#include "Pins/PinContentView.h"

#include "Pins/PinImageLayout.h"
#include "Pins/PinToolbarView.h"
#include "Pins/PinWindow.h"
#include "Pins/PinWindowManager.h"
#include "Translation/Panel/OCRLineSelectionOverlayView.h"
#include "UI/FadingDropShadowEffect.h"
#include "UI/YUpGeometry.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>

PinContentView::PinContentView(QSizeF size, QWidget* parent)
    : QWidget(parent)
    , baseImageSize_(size)
    , toolbar_(new PinToolbarView(this))
    , toolbarOpacity_(toolbar_->shadow())
    , toolbarFade_(new QPropertyAnimation(toolbarOpacity_, "opacity", this))
    , interactivePreviewGeneration_(QUuid::createUuid())
    , interactiveZoomEndTimer_(new QTimer(this))
    , windowAnimationTimer_(new QTimer(this))
    , windowAnimationGeneration_(QUuid::createUuid())
    , toolbarAutoHideTimer_(new QTimer(this))
    , ocrOverlay_(new OCRLineSelectionOverlayView(size, this))
    , ocrRunID_(QUuid::createUuid())
{
    ocrOverlay_->hide();
    ocrOverlay_->setShowsLineBoxes(false);
    ocrOverlay_->clearSelection();
    ocrOverlay_->onSelectText = [this](const QString& text, const QList<int>& lines, bool finished) {
        copyFinishedSelection(text, lines, finished);
    };
    // The toolbar lies above the overlay.
    toolbar_->raise();
    resize(size.toSize());
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);

    interactiveZoomEndTimer_->setSingleShot(true);
    interactiveZoomEndTimer_->setInterval(interactiveZoomEndMs);
    connect(interactiveZoomEndTimer_, &QTimer::timeout, this, [this] { finishInteractiveZoom(); });
    // Whole milliseconds: 1000 / 60 gives 16, a little over 60 ticks a second.
    windowAnimationTimer_->setInterval(1000 / 60);
    windowAnimationTimer_->setTimerType(Qt::PreciseTimer);
    connect(windowAnimationTimer_, &QTimer::timeout, this, [this] { windowAnimationTick(); });
    toolbarAutoHideTimer_->setSingleShot(true);
    toolbarAutoHideTimer_->setInterval(toolbarAutoHideMs);
    connect(toolbarAutoHideTimer_, &QTimer::timeout, this, [this] { handleToolbarAutoHide(); });

    toolbarFade_->setDuration(160);
    toolbarFade_->setEasingCurve(QEasingCurve::InOutQuad);
    connect(toolbarFade_, &QPropertyAnimation::finished, this, [this] {
        // A show asked for during a fade-out wins.
        if (!isToolbarVisible_) {
            toolbar_->hide();
        }
    });
    setupToolbar();
}

PinContentView::~PinContentView()
{
    // Nobody is left to use the recognised text once the view is gone.
    if (ocrRecognitionTask_) {
        ocrRecognitionTask_->cancel();
    }
}

void PinContentView::setupToolbar()
{
    // An animated show starts from the current opacity, so this makes the first one fade in from
    // nothing.
    toolbarOpacity_->setOpacity(0);
    toolbar_->hide();
    toolbar_->onEdit = [this] { editPinnedImage(); };
    toolbar_->onOCR = [this] { toggleOCRSelection(); };
    toolbar_->onCopy = [this] { copyPinnedImage(); };
    toolbar_->onDrag = [this](QMouseEvent* event) { beginPinnedImageDrag(event); };
    toolbar_->onResetZoom = [this] { resetZoomTo100Percent(); };
    toolbar_->onClose = [this] { closePin(); };
    toolbar_->onPointerEvent = [this] { refreshToolbarVisibility(true); };
    toolbar_->onScrollWheel = [this](QWheelEvent* event) { handleScrollWheel(event, false); };
    toolbar_->onMagnify = [this](QNativeGestureEvent* event) { handleMagnify(event, false); };
}

// The image is stored first, so that the steps after it work on the new picture. Zoom returns to 1
// in the view and in the toolbar's display together. Without an image the layout at the end hides
// the toolbar.
void PinContentView::setImage(std::optional<PointImage> image)
{
    image_ = std::move(image);
    prepareInteractivePreview();
    zoomScale_ = 1;
    toolbar_->setZoomScale(1);
    update();
    resetOCRSelection();
    update();
    updateImageInteractionGeometry();
}

QPointF PinContentView::toView(QPointF widgetPoint) const
{
    return YUpGeometry::widgetToView(widgetPoint, height());
}

// The whole widget while there is an image, else an empty rectangle. An empty rectangle contains
// no point, so the hit tests need no check of their own for a missing image.
QRectF PinContentView::imageArea() const
{
    if (!image_ || width() <= 0 || height() <= 0) {
        return {};
    }
    return QRectF(0, 0, width(), height());
}

QRectF PinContentView::contentRect() const
{
    return PinImageLayout::contentRect(QRectF(0, 0, width(), height()), normalizedImageContentRect_);
}

// Places the toolbar by the content rectangle, which may be smaller than the widget, then works
// out its visibility again, since the pointer may now lie over something else although it did not
// move.
void PinContentView::layoutGeometry(bool animated)
{
    const QRectF frame = PinImageLayout::toolbarFrame(
        contentRect(), QSizeF(PinToolbarView::preferredWidth, PinToolbarView::preferredHeight), 8);
    toolbar_->setGeometry(YUpGeometry::viewToWidget(frame, height()).toRect());
    if (imageArea().isEmpty()) {
        cancelToolbarAutoHide();
        toolbarIsSuppressedAfterAutoHide_ = false;
        setToolbarVisible(false, false);
    }
    // The overlay keeps its old geometry during a resize; the next layout after it catches up.
    if (!isResizing()) {
        ocrOverlay_->setGeometry(rect());
        ocrOverlay_->update();
    }
    refreshToolbarVisibility(animated);
}

void PinContentView::updateImageInteractionGeometry()
{
    layoutGeometry(true);
}

void PinContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Not animated, so that a change of visibility takes effect at once with the new size.
    layoutGeometry(false);
}

void PinContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window may open under a resting pointer, without any mouse movement to report it.
    refreshToolbarVisibility(false);
}

void PinContentView::paintEvent(QPaintEvent*)
{
    if (!image_) {
        return;
    }
    QPainter painter(this);
    const bool resizing = isResizing();
    // Smooth scaling is left out while resizing, when the smaller cost of a frame counts for more;
    // the preview, if there is one, replaces the full picture for the same time.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !resizing);
    const QImage& picture = resizing && interactivePreviewImage_ ? *interactivePreviewImage_ : image_->pixels;
    painter.drawImage(QRectF(rect()), picture);
}

// The pointer's place even when it lies outside the view; callers test it against imageArea.
// Nothing when the view is not visible.
std::optional<QPointF> PinContentView::pointerInView() const
{
    if (!window() || !isVisible()) {
        return std::nullopt;
    }
    return toView(mapFromGlobal(QCursor::pos().toPointF()));
}

// Asks for the cursor's place itself, for callers that have no mouse event. Without a place the
// toolbar goes at once, and the suppression is dropped so that the next hover starts afresh.
void PinContentView::refreshToolbarVisibility(bool animated)
{
    if (const auto pointer = pointerInView()) {
        updateToolbarHover(*pointer, animated);
        return;
    }
    cancelToolbarAutoHide();
    toolbarIsSuppressedAfterAutoHide_ = false;
    setToolbarVisible(false, false);
}

// The order of the cases matters. Resizing comes first and shows the toolbar wherever the pointer
// is. The toolbar's place is tested before the suppression flag, so moving there brings back a
// toolbar that had hidden itself.
void PinContentView::updateToolbarHover(QPointF p, bool animated)
{
    const QRectF toolbarFrame = YUpGeometry::widgetToView(QRectF(toolbar_->geometry()), height());
    if (isResizing()) {
        // The zoom percentage stays readable.
        cancelToolbarAutoHide();
        toolbarIsSuppressedAfterAutoHide_ = false;
        setToolbarVisible(true, animated);
    } else if (!imageArea().contains(p)) {
        // Leaving the image ends the suppression: coming back shows the toolbar again.
        cancelToolbarAutoHide();
        toolbarIsSuppressedAfterAutoHide_ = false;
        setToolbarVisible(false, animated);
    } else if (toolbarFrame.contains(p)) {
        cancelToolbarAutoHide();
        toolbarIsSuppressedAfterAutoHide_ = false;
        setToolbarVisible(true, animated);
    } else if (toolbarIsSuppressedAfterAutoHide_) {
        setToolbarVisible(false, animated);
    } else {
        // Over the image but off the toolbar: show it, and let the timer take it away again.
        setToolbarVisible(true, animated);
        scheduleToolbarAutoHideIfNeeded();
    }
}

void PinContentView::scheduleToolbarAutoHideIfNeeded()
{
    // Movement does not postpone a running timer.
    if (!toolbarAutoHideTimer_->isActive()) {
        toolbarAutoHideTimer_->start();
    }
}

void PinContentView::cancelToolbarAutoHide()
{
    toolbarAutoHideTimer_->stop();
}

void PinContentView::handleToolbarAutoHide()
{
    // The pointer is looked up again, as it may have moved since the timer started. Over the
    // toolbar, or off the image, nothing is done here.
    const auto pointer = pointerInView();
    if (!pointer) {
        setToolbarVisible(false, false);
        return;
    }
    const QRectF toolbarFrame = YUpGeometry::widgetToView(QRectF(toolbar_->geometry()), height());
    if (imageArea().contains(*pointer) && !toolbarFrame.contains(*pointer)) {
        // Without the flag the next small movement over the image would show the toolbar again.
        toolbarIsSuppressedAfterAutoHide_ = true;
        setToolbarVisible(false, true);
    }
}

void PinContentView::setToolbarVisible(bool visible, bool animated)
{
    // Callers ask on each mouse movement; returning here keeps a running fade from starting over.
    if (visible == isToolbarVisible_) {
        return;
    }
    // Set before the fade, because the handler of its end reads the flag to decide whether to hide
    // the widget.
    isToolbarVisible_ = visible;
    toolbarFade_->stop();
    if (visible) {
        toolbar_->show();
        toolbar_->raise();
    }
    const double target = visible ? 1 : 0;
    if (animated) {
        // From the present opacity, not from 0 or 1: a fade-out turned round at 0.4 rises from 0.4
        // without a jump.
        toolbarFade_->setStartValue(toolbarOpacity_->opacity());
        toolbarFade_->setEndValue(target);
        toolbarFade_->start();
        return;
    }
    toolbarOpacity_->setOpacity(target);
    // After an animated hide the widget is hidden when the fade finishes; without a fade it has to
    // happen here.
    if (!visible) {
        toolbar_->hide();
    }
}

void PinContentView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (isResizing() || event->button() != Qt::LeftButton) {
        return;
    }
    // The window moves, not the view, so without a window a press only takes the focus.
    if (imageArea().contains(toView(event->position())) && pinWindow_) {
        pinWindow_->performDrag(event);
    }
}

void PinContentView::mouseDoubleClickEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (isResizing() || event->button() != Qt::LeftButton) {
        return;
    }
    if (imageArea().contains(toView(event->position()))) {
        closePin();
    }
}

void PinContentView::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    updateToolbarHover(toView(event->position()), true);
}

void PinContentView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    updateToolbarHover(toView(event->position()), true);
}

void PinContentView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // Leaving onto the toolbar is not leaving the pin.
    refreshToolbarVisibility(true);
}

void PinContentView::keyPressEvent(QKeyEvent* event)
{
    if (handleOCRKeyEquivalent(event)) {
        event->accept();
        return;
    }
    // Escape and X belong to the window.
    event->ignore();
}

void PinContentView::closePin()
{
    if (pinWindow_) {
        pinWindow_->closePin();
    }
}

// Hands a copy of the image to the editor. The pin stays open until the callback is called;
// without an image, a window or a handler nothing happens.
void PinContentView::editPinnedImage()
{
    const auto& request = PinWindowManager::shared().handOffs().editPinnedImage;
    if (!image_ || !pinWindow_ || !request) {
        return;
    }
    // QImage::copy makes a deep copy, so the editor's pixels are separate from the pin's.
    PointImage copy(image_->pixels.copy(), image_->pointSize);
    // The callback holds the window and not this view, and tests it when it runs, which may be
    // much later.
    request(copy, [window = pinWindow_] {
        if (window) {
            window->closePin();
        }
    });
}

PinWindow* PinContentView::pinWindow() const
{
    return pinWindow_;
}

// With a null window the view still draws, but dragging, closing and editing do nothing.
void PinContentView::setPinWindow(PinWindow* window)
{
    pinWindow_ = window;
}
