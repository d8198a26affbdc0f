// Zooming an image pin: the window grows and shrinks with the zoom factor.
#include "Pins/PinContentView.h"

#include "Pins/PinImageLayout.h"
#include "Pins/PinToolbarView.h"
#include "Pins/PinWindow.h"
#include "UI/YUpGeometry.h"

#include <QGuiApplication>
#include <QNativeGestureEvent>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Zoom per unit of scrolling. One wheel notch counts as 10 units, so it multiplies the zoom by
// 1.002^10, about 1.02.
constexpr double wheelBase = 1.002;
constexpr double lineWheelMultiplier = 10;
// Keeps the factor of a single pinch step positive: a magnification of -1.5 would give -0.5 and is
// raised to 0.1.
constexpr double minPinchFactor = 0.1;
constexpr double smallestChange = 0.001;
// In points, applied to each of x, y, width and height.
constexpr double frameTolerance = 0.5;

double clampedZoom(double factor)
{
    return std::clamp(factor, PinContentView::minZoom, PinContentView::maxZoom);
}

} // namespace

void PinContentView::wheelEvent(QWheelEvent* event)
{
    handleScrollWheel(event, true);
}

bool PinContentView::event(QEvent* event)
{
    // Begin and end are handled along with the zoom steps, since the end is what closes a pinch
    // session. Other gestures go to QWidget.
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        const auto type = gesture->gestureType();
        if (type == Qt::ZoomNativeGesture || type == Qt::BeginNativeGesture || type == Qt::EndNativeGesture) {
            handleMagnify(gesture, true);
            return true;
        }
    }
    return QWidget::event(event);
}

// In a view of 400 x 300, the point (100, 75) gives (0.25, 0.25). Points outside the view, or an
// empty view, give no focus.
std::optional<QPointF> PinContentView::imageUnitPoint(QPointF p) const
{
    const QRectF bounds(0, 0, width(), height());
    if (bounds.width() <= 0 || bounds.height() <= 0 || !bounds.contains(p)) {
        return std::nullopt;
    }
    return QPointF(std::clamp(p.x() / bounds.width(), 0.0, 1.0), std::clamp(p.y() / bounds.height(), 0.0, 1.0));
}

void PinContentView::handleScrollWheel(QWheelEvent* event, bool focusesAtEventLocation)
{
    const Qt::ScrollPhase phase = event->phase();
    // Qt ends a gesture, momentum included, with one ScrollEnd.
    const bool ending = phase == Qt::ScrollEnd;
    // Touchpads report pixels. A plain wheel has a null pixelDelta and reports 120 angle units per
    // notch, so one notch gives 1.
    const bool precise = !event->pixelDelta().isNull();
    const double d = precise ? event->pixelDelta().y() : event->angleDelta().y() / 120.0;
    // No vertical movement, as in a sideways scroll or a bare phase change. It can still end the
    // session, or keep it alive during momentum.
    if (d == 0) {
        if (ending) {
            finishInteractiveZoom();
        } else if (isZoomingInteractively_ && phase == Qt::ScrollMomentum) {
            beginInteractiveZoom();
        }
        event->ignore();
        return;
    }
    event->accept();
    const double e = precise ? d : d * lineWheelMultiplier;
    // Multiplying makes equal steps up and down cancel out, which adding would not.
    const double z = std::pow(wheelBase, e) * zoomScale_;
    // Compared after clamping, so scrolling on at a limit does not start a session: at zoom 5 a
    // wanted 5.1 clamps back to 5.
    if (std::abs(clampedZoom(z) - zoomScale_) > smallestChange) {
        beginInteractiveZoom();
        // Measured after beginInteractiveZoom, which may finish a running animation and so change
        // the size the unit point relates to.
        std::optional<QPointF> focus;
        if (focusesAtEventLocation) {
            focus = imageUnitPoint(toView(event->position()));
        }
        applyZoom(z, focus);
        // A plain wheel has no end event, so a timer closes its session. Gestures with phases are
        // closed by ScrollEnd.
        if (phase == Qt::NoScrollPhase || ending) {
            scheduleInteractiveZoomEnd();
        }
    } else if (isZoomingInteractively_ && phase == Qt::ScrollUpdate) {
        // The zoom is at its limit but the fingers are still moving, so a pending end is called
        // off.
        beginInteractiveZoom();
    }
    if (ending) {
        finishInteractiveZoom();
    }
}

void PinContentView::handleMagnify(QNativeGestureEvent* event, bool focusesAtEventLocation)
{
    event->accept();
    const bool ending = event->gestureType() == Qt::EndNativeGesture;
    // The value is a change relative to the current zoom: 0.1 at zoom 2 gives 2.2. Begin and end
    // count as 0 and leave the zoom unchanged.
    const double magnification = event->gestureType() == Qt::ZoomNativeGesture ? event->value() : 0;
    const double z = std::max(magnification + 1, minPinchFactor) * zoomScale_;
    if (std::abs(clampedZoom(z) - zoomScale_) > smallestChange) {
        beginInteractiveZoom();
        std::optional<QPointF> focus;
        if (focusesAtEventLocation) {
            focus = imageUnitPoint(toView(event->position()));
        }
        applyZoom(z, focus);
    } else if (isZoomingInteractively_ && event->gestureType() == Qt::ZoomNativeGesture) {
        beginInteractiveZoom();
    }
    // Pinches start no end timer, so the end gesture closes the session.
    if (ending) {
        finishInteractiveZoom();
    }
}

// Stores the factor before resizing the window and updates the interaction geometry last, when the
// new size is in place. Changes of 0.001 or less are ignored.
void PinContentView::applyZoom(double factor, std::optional<QPointF> focus)
{
    const double c = clampedZoom(factor);
    if (std::abs(c - zoomScale_) <= smallestChange) {
        return;
    }
    zoomScale_ = c;
    toolbar_->setZoomScale(c);
    update();
    resizeWindow(c, focus);
    updateImageInteractionGeometry();
}

void PinContentView::resizeWindow(double factor, std::optional<QPointF> focus)
{
    QSizeF size(0, 0);
    // Without a usable base size the requested size is 0 x 0.
    if (baseImageSize_.width() > 0 && baseImageSize_.height() > 0 && factor > 0) {
        size = baseImageSize_ * factor;
    }
    if (pinWindow_) {
        // Not clamped: a zoomed pin may reach past the screen's edges.
        pinWindow_->setFrameInScreen(PinImageLayout::resizedFrame(pinWindow_->frameInScreen(), size, focus));
    } else {
        resize(size.toSize());
    }
}

// Safe to call on each step: it stops a pending end, and announces the resizing state just once
// per session. A running animation is finished first, because otherwise its ticks would overwrite
// the zoomed frame.
void PinContentView::beginInteractiveZoom()
{
    interactiveZoomEndTimer_->stop();
    if (isWindowAnimating_) {
        finishWindowAnimationImmediately();
    }
    if (!isZoomingInteractively_) {
        isZoomingInteractively_ = true;
        resizingStateChanged();
    }
}

void PinContentView::scheduleInteractiveZoomEnd()
{
    // Starting a running QTimer restarts it, so each further notch postpones the end.
    interactiveZoomEndTimer_->start();
}

void PinContentView::finishInteractiveZoom()
{
    interactiveZoomEndTimer_->stop();
    if (!isZoomingInteractively_) {
        return;
    }
    // Cleared before resizingStateChanged, which reads isResizing to decide whether the text
    // overlay may return.
    isZoomingInteractively_ = false;
    resizingStateChanged();
    updateImageInteractionGeometry();
    // The full-quality frame, without waiting for the next paint pass.
    repaint();
}

void PinContentView::resizingStateChanged()
{
    refreshOCROverlayVisibility();
    update();
    refreshToolbarVisibility(true);
}

// Stops whatever resizing is under way, sets zoom 1 and animates the window back to its base size.
// Without a window the widget is resized at once.
void PinContentView::resetZoomTo100Percent()
{
    if (zoomScale_ == 1 && !isResizing()) {
        return;
    }
    interactiveZoomEndTimer_->stop();
    // Leaves the window at its present frame, which is then read as the starting point, so the
    // movement continues without a jump.
    cancelWindowAnimation();
    const QRectF start = pinWindow_ ? pinWindow_->frameInScreen() : QRectF();
    if (isZoomingInteractively_) {
        isZoomingInteractively_ = false;
        resizingStateChanged();
    }
    zoomScale_ = 1;
    toolbar_->setZoomScale(1);
    update();
    QSizeF size(0, 0);
    if (baseImageSize_.width() > 0 && baseImageSize_.height() > 0) {
        size = baseImageSize_;
    }
    if (!pinWindow_) {
        resize(size.toSize());
        updateImageInteractionGeometry();
        update();
        return;
    }
    // In y-up coordinates the top edge is y + height, and it stays in place. A frame at y 200 with
    // height 600 has its top at 800; for a new height of 300, y becomes 500 and the top is still
    // 800.
    QRectF target(start.x(), start.y() + start.height() - size.height(), size.width(), size.height());
    QScreen* screen = pinWindow_->screen();
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen) {
        target = clampedWindowFrame(target, YUpGeometry::visibleFrame(screen));
    }
    animateWindow(target);
}

// With a visible width of 1000 from 0, a 200 wide frame at x 900 moves to 800. A frame 1200 wide
// would have an upper limit of -200, which the inner max raises to 0, so it lines up with the left
// edge. By the same rule a frame that is too tall lines up with the bottom.
QRectF PinContentView::clampedWindowFrame(const QRectF& f, const QRectF& v)
{
    const double x = std::min(std::max(f.x(), v.x()), std::max(v.x(), v.x() + v.width() - f.width()));
    const double y = std::min(std::max(f.y(), v.y()), std::max(v.y(), v.y() + v.height() - f.height()));
    return QRectF(x, y, f.width(), f.height());
}

void PinContentView::animateWindow(const QRectF& target)
{
    if (!pinWindow_) {
        resize(target.size().toSize());
        return;
    }
    cancelWindowAnimation();
    const QRectF start = pinWindow_->frameInScreen();
    const bool unchanged = std::abs(target.width() - start.width()) <= frameTolerance
        && std::abs(target.height() - start.height()) <= frameTolerance
        && std::abs(target.x() - start.x()) <= frameTolerance && std::abs(target.y() - start.y()) <= frameTolerance;
    // With nothing visible to animate, or motion unwanted, the target is set directly and the
    // resizing state is never entered.
    if (unchanged || reducesMotion()) {
        pinWindow_->setFrameInScreen(target);
        updateImageInteractionGeometry();
        update();
        repaint();
        return;
    }
    windowAnimationGeneration_ = QUuid::createUuid();
    windowAnimationTargetFrame_ = target;
    windowAnimationStartFrame_ = start;
    // The target, start frame and clock are set before the timer starts, because the tick depends
    // on all three.
    windowAnimationClock_.start();
    setWindowAnimating(true);
    windowAnimationTimer_->start();
}

void PinContentView::windowAnimationTick()
{
    if (!pinWindow_ || !windowAnimationTargetFrame_) {
        windowAnimationTimer_->stop();
        return;
    }
    const double u = std::max(0.0, windowAnimationClock_.nsecsElapsed() / 1e9 / windowAnimationS);
    const QRectF target = *windowAnimationTargetFrame_;
    // The last step sets the target itself rather than an interpolated frame, then leaves the
    // resizing state before the final repaint.
    if (u >= 1) {
        windowAnimationTimer_->stop();
        windowAnimationTargetFrame_.reset();
        pinWindow_->setFrameInScreen(target);
        setWindowAnimating(false);
        updateImageInteractionGeometry();
        update();
        repaint();
        return;
    }
    // Eases in and out with zero speed at both ends: a quarter of the time covers about 0.16 of
    // the way, half the time exactly 0.5.
    const double k = u * u * (3 - 2 * u);
    const QRectF& s = windowAnimationStartFrame_;
    pinWindow_->setFrameInScreen(QRectF(s.x() + (target.x() - s.x()) * k, s.y() + (target.y() - s.y()) * k,
        s.width() + (target.width() - s.width()) * k, s.height() + (target.height() - s.height()) * k));
    repaint();
}

void PinContentView::setWindowAnimating(bool animating)
{
    // Repeated calls with the same value do nothing, so cancelling when no animation runs does not
    // refresh the overlay and toolbar.
    if (isWindowAnimating_ == animating) {
        return;
    }
    isWindowAnimating_ = animating;
    resizingStateChanged();
}

void PinContentView::cancelWindowAnimation()
{
    windowAnimationTimer_->stop();
    windowAnimationGeneration_ = QUuid::createUuid();
    windowAnimationTargetFrame_.reset();
    setWindowAnimating(false);
}

// Completes the animation in one step, so that a zoom beginning in the middle of it works from the
// final frame. Without a target or window it is a plain cancel.
void PinContentView::finishWindowAnimationImmediately()
{
    if (!windowAnimationTargetFrame_ || !pinWindow_) {
        cancelWindowAnimation();
        return;
    }
    windowAnimationTimer_->stop();
    windowAnimationGeneration_ = QUuid::createUuid();
    // Copied out because the reset on the next line destroys the stored frame.
    const QRectF target = *windowAnimationTargetFrame_;
    windowAnimationTargetFrame_.reset();
    pinWindow_->setFrameInScreen(target);
    setWindowAnimating(false);
    updateImageInteractionGeometry();
    update();
    repaint();
}
