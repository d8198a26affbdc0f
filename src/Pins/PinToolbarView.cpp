/*
 * Lays out a row of buttons on a rounded bar and turns what happens there into calls to the host's
 * closures, which may be left unset. Clicks go from a button to its closure, while wheel and
 * gesture events over a child are sent again to the bar by forwardZoomEvent and then handled as if
 * they had hit it directly. A resize runs layoutButtons, which drops optional buttons from the
 * left as the width shrinks. Wheel, pinch and drag-out call onPointerEvent before their own
 * closure.
 */
#include "Pins/PinToolbarView.h"

#include "Pins/PinToolbarDragButton.h"
#include "Pins/PinToolbarIconButton.h"
#include "Pins/PinToolbarZoomButton.h"
#include "UI/AdaptiveChrome.h"
#include "UI/DropShadow.h"
#include "UI/YUpGeometry.h"
#include "Utilities/Localizer.h"

#include <QMouseEvent>
#include <QCoreApplication>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The text is looked up once, at creation, and serves as both tooltip and accessible name; the
// parent owns the button.
PinToolbarIconButton* iconButton(
    const char* symbol, const char* key, PinToolbarIconButton::Style style, QWidget* parent)
{
    auto* button = new PinToolbarIconButton(QString::fromLatin1(symbol), 14, style, parent);
    const QString text = Localizer::string(QString::fromLatin1(key));
    button->setToolTip(text);
    button->setAccessibleName(text);
    return button;
}

} // namespace

PinToolbarView::PinToolbarView(QWidget* parent)
    : QWidget(parent)
{
    using Style = PinToolbarIconButton::Style;
    // Created in this order, stacked close, drag, edit, OCR, copy, zoom.
    editButton_ = iconButton("pencil", "pinToolbarEdit", Style::standard, this);
    ocrButton_ = iconButton("text.viewfinder", "tipOCR", Style::standard, this);
    copyButton_ = iconButton("doc.on.doc", "pinToolbarCopy", Style::standard, this);
    dragButton_ = new PinToolbarDragButton(this);
    const QString dragText = Localizer::string(QStringLiteral("pinToolbarDrag"));
    dragButton_->setToolTip(dragText);
    dragButton_->setAccessibleName(dragText);
    zoomLabel_ = new PinToolbarZoomButton(this);
    closeButton_ = iconButton("xmark", "pinToolbarClose", Style::destructive, this);
    // Qt stacks later children higher, so creation order alone would leave close on top; lowering
    // it and raising the rest in turn ends with zoom on top.
    closeButton_->lower();
    for (QWidget* above : std::array<QWidget*, 5> { dragButton_, editButton_, ocrButton_, copyButton_, zoomLabel_ }) {
        above->raise();
    }

    // Calling an empty std::function throws, hence the check. The member is read at the click, so
    // the host may set or replace it after construction.
    const auto fire = [](const std::function<void()>& closure) {
        if (closure) {
            closure();
        }
    };
    connect(editButton_, &QAbstractButton::clicked, this, [this, fire] { fire(onEdit); });
    connect(ocrButton_, &QAbstractButton::clicked, this, [this, fire] { fire(onOCR); });
    connect(copyButton_, &QAbstractButton::clicked, this, [this, fire] { fire(onCopy); });
    connect(closeButton_, &QAbstractButton::clicked, this, [this, fire] { fire(onClose); });
    dragButton_->onDrag = [this](QMouseEvent* event) {
        pointerEvent();
        if (onDrag) {
            onDrag(event);
        }
    };
    zoomLabel_->onClick = [this, fire] { fire(onResetZoom); };

    shadow_ = DropShadow::apply(this, 0.24, 5, -1);
    // Without tracking, moves with no button held would not arrive and the host would miss them.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::ArrowCursor);
}

void PinToolbarView::setOCRActive(bool active)
{
    isOCRActive_ = active;
    ocrButton_->setActive(active);
}

void PinToolbarView::setZoomScale(double scale)
{
    zoomScale_ = scale;
    // Rounds to the nearest whole percent: 0.996 shows as 100%, where a plain cast would give 99%.
    zoomLabel_->setPercentage(int(std::round(scale * 100)));
}

// The thresholds are 28 points apart, one button of 24 plus its gap of 4. At 192 the four optional
// buttons end at 34 + 4 * 28 = 146, which leaves the zoom label 40 points before the right margin
// of 6. At 164, with one button hidden, it is 40 again.
int PinToolbarView::hiddenButtonCount(double width)
{
    if (width < 108) {
        return 4;
    }
    if (width < 136) {
        return 3;
    }
    if (width < 164) {
        return 2;
    }
    if (width < 192) {
        return 1;
    }
    return 0;
}

// Only the direct parent is looked at, and mapToParent climbs that same single step, so the
// forwarded position is in the toolbar's coordinates.
bool PinToolbarView::forwardZoomEvent(QWidget* button, QEvent* event)
{
    auto* toolbar = qobject_cast<PinToolbarView*>(button->parentWidget());
    if (!toolbar) {
        return false;
    }
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        QWheelEvent forwarded(button->mapToParent(wheel->position()), wheel->globalPosition(), wheel->pixelDelta(),
            wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
            wheel->source(), wheel->pointingDevice());
        // sendEvent delivers at once, so the copy can live on the stack. The original is accepted
        // whatever the toolbar did; otherwise Qt would pass it up to the parent a second time.
        QCoreApplication::sendEvent(toolbar, &forwarded);
        event->accept();
        return true;
    }
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        QNativeGestureEvent forwarded(gesture->gestureType(), gesture->pointingDevice(), gesture->fingerCount(),
            button->mapToParent(gesture->position()), button->mapToParent(gesture->position()),
            gesture->globalPosition(), gesture->value(), gesture->delta());
        QCoreApplication::sendEvent(toolbar, &forwarded);
        event->accept();
        return true;
    }
    return false;
}

void PinToolbarView::layoutButtons()
{
    const double w = width();
    const double h = height();
    // A bar 32 high gives min(28, 24) = 24 and y = 4; one 20 high gives 16 and y = 2.
    const double side = std::min(std::max(h - 4, 0.0), 24.0);
    const double y = (h - side) / 2;
    const auto place = [h](QWidget* widget, const QRectF& viewRect) {
        widget->setGeometry(YUpGeometry::viewToWidget(viewRect, h).toRect());
    };
    place(closeButton_, QRectF(6, y, side, side));
    double x = 6 + side + 4;
    const int hidden = hiddenButtonCount(w);
    const std::array<PinToolbarIconButton*, 4> optional { dragButton_, editButton_, ocrButton_, copyButton_ };
    // The array order is the hiding order. With two hidden, drag and edit go and OCR takes the
    // first slot, because x advances only past a placed button.
    for (int i = 0; i < int(optional.size()); ++i) {
        optional[std::size_t(i)]->setVisible(i >= hidden);
        if (i >= hidden) {
            place(optional[std::size_t(i)], QRectF(x, y, side, side));
            x += side + 4;
        }
    }
    zoomLabel_->show();
    // The label gets the rest of the width: 202 - 6 - 146 = 50 at the preferred size. The clamps
    // keep a very small bar from giving a negative size.
    place(zoomLabel_, QRectF(x, std::max(y + 4, 0.0), std::max(w - 6 - x, 0.0), std::max(side - 8, 0.0)));
}

void PinToolbarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
}

void PinToolbarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto appearance = AdaptiveChrome::appearance(*this);
    QPainterPath path;
    // The inset is half the pen's width of 0.5, so the outline is not cut off at the widget's
    // edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 10, 10);
    painter.fillPath(path, AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::floatingBackground, appearance));
    painter.strokePath(path, QPen(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::border, appearance), 0.5));
}

void PinToolbarView::pointerEvent()
{
    if (onPointerEvent) {
        onPointerEvent();
    }
}

bool PinToolbarView::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        // Begin and end are passed on too, so the host can tell where a pinch starts and stops.
        if (gesture->gestureType() == Qt::ZoomNativeGesture || gesture->gestureType() == Qt::BeginNativeGesture
            || gesture->gestureType() == Qt::EndNativeGesture) {
            pointerEvent();
            if (onMagnify) {
                onMagnify(gesture);
            }
            return true;
        }
    }
    if (event->type() == QEvent::PaletteChange) {
        update();
    }
    return QWidget::event(event);
}

void PinToolbarView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    pointerEvent();
}

void PinToolbarView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    pointerEvent();
}

void PinToolbarView::mouseMoveEvent(QMouseEvent* event)
{
    // Swallowed: the toolbar never moves the pin.
    event->accept();
    pointerEvent();
}

void PinToolbarView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    pointerEvent();
}

void PinToolbarView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void PinToolbarView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    pointerEvent();
}

void PinToolbarView::wheelEvent(QWheelEvent* event)
{
    // Also reached by the copies from forwardZoomEvent, which are gone once the call returns, so
    // onScrollWheel must not keep the pointer.
    event->accept();
    pointerEvent();
    if (onScrollWheel) {
        onScrollWheel(event);
    }
}
