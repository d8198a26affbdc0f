/*
 * Lays out and paints a capsule with three icon buttons and turns their clicks into calls of the
 * owner's closures. Enter, leave, press and move are also passed to onPointerEvent, so the owner
 * can follow the pointer over the toolbar. Mouse events that reach the toolbar itself are
 * accepted, which keeps Qt from handing them to the parent widget.
 */
#include "Pins/TextPinToolbarView.h"

#include "Pins/PinToolbarIconButton.h"
#include "UI/AdaptiveChrome.h"
#include "Utilities/Localizer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

PinToolbarIconButton* button(const char* symbol, const char* key, QWidget* parent)
{
    auto* result
        = new PinToolbarIconButton(QString::fromLatin1(symbol), 12, PinToolbarIconButton::Style::standard, parent);
    // The button shows only an icon, so the same localized text serves as its tooltip and its name
    // for screen readers.
    const QString text = Localizer::string(QString::fromLatin1(key));
    result->setToolTip(text);
    result->setAccessibleName(text);
    return result;
}

} // namespace

TextPinToolbarView::TextPinToolbarView(QWidget* parent)
    : QWidget(parent)
    , closeButton_(button("xmark", "imageMergeClose", this))
    , textEditButton_(button("textformat", "pinToolbarEditText", this))
    , editButton_(button("pencil", "pinToolbarEdit", this))
{
    // The closures are looked up at the time of the click, so they can be set or replaced after
    // construction; an empty one does nothing.
    const auto fire = [](const std::function<void()>& closure) {
        if (closure) {
            closure();
        }
    };
    connect(closeButton_, &QAbstractButton::clicked, this, [this, fire] { fire(onClose); });
    connect(textEditButton_, &QAbstractButton::clicked, this, [this, fire] { fire(onEditText); });
    connect(editButton_, &QAbstractButton::clicked, this, [this, fire] { fire(onEdit); });
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
}

void TextPinToolbarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const double w = width();
    const double h = height();
    // With width 100 and height 32, side is 26, y is 3 and gap is (100 - 8 - 78) / 2 = 7. The
    // buttons then start at 4, 37 and 70, and the last ends at 96, leaving 4 on the right as on
    // the left.
    const double side = std::min(std::max(h - 6, 22.0), 28.0);
    const double y = (h - side) / 2;
    const double gap = std::max((w - 8 - 3 * side) / 2, 4.0);
    double x = 4;
    for (PinToolbarIconButton* item : { closeButton_, textEditButton_, editButton_ }) {
        // Centred vertically, so the flip to widget space changes nothing.
        item->setGeometry(QRectF(x, y, side, side).toRect());
        x += side + gap;
    }
}

void TextPinToolbarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto appearance = AdaptiveChrome::appearance(*this);
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    // A radius of half the height rounds the ends fully.
    path.addRoundedRect(capsule, height() / 2.0, height() / 2.0);
    painter.fillPath(path, AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::toolbarBackground, appearance));
    painter.strokePath(path, QPen(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::border, appearance), 1));
}

void TextPinToolbarView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    if (onPointerEvent) {
        onPointerEvent(event);
    }
}

void TextPinToolbarView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (onPointerEvent) {
        onPointerEvent(event);
    }
}

void TextPinToolbarView::mousePressEvent(QMouseEvent* event)
{
    // The toolbar never moves the card.
    event->accept();
    if (onPointerEvent) {
        onPointerEvent(event);
    }
}

void TextPinToolbarView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (onPointerEvent) {
        onPointerEvent(event);
    }
}

void TextPinToolbarView::mouseReleaseEvent(QMouseEvent* event)
{
    // Unlike a press or a move, a release is not reported to onPointerEvent.
    event->accept();
}
