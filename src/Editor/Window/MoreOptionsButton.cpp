/*
 * Draws an ellipsis button whose look follows from the active, hovering and pressed states.
 * setActive and the hover handlers store a flag and repaint, while presses and the clicked signal
 * are left to QAbstractButton. A click does not switch the active state; only setActive does.
 */
#include "Editor/Window/MoreOptionsButton.h"

#include "UI/AccentGreen.h"
#include "UI/AdaptiveChrome.h"
#include "UI/HoverToolTip.h"

#include <QPainter>
#include <QPainterPath>

MoreOptionsButton::MoreOptionsButton(QWidget* parent)
    : QAbstractButton(parent)
    , hoverTip_(new HoverToolTip(this))
{
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void MoreOptionsButton::configure(const QString& toolTip)
{
    hoverTip_->setText(toolTip);
    // The button shows no text of its own, so the tip also serves as its name for screen readers.
    setAccessibleName(toolTip);
}

QString MoreOptionsButton::hoverTip() const
{
    return hoverTip_->text();
}

void MoreOptionsButton::setActive(bool active)
{
    active_ = active;
    update();
}

void MoreOptionsButton::enterEvent(QEnterEvent* event)
{
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MoreOptionsButton::leaveEvent(QEvent* event)
{
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void MoreOptionsButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto appearance = AdaptiveChrome::appearance(*this);
    QColor tint = AdaptiveChrome::labelColor(appearance);
    const bool background = active_ || hovering_ || isDown();
    if (!background) {
        tint.setAlphaF(0.55f);
    }
    QPainterPath back;
    back.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 7, 7);
    // Active wins over hovering and pressed: it replaces the label tint with the accent and adds
    // an outline, while the other two only get the subtle fill.
    if (active_) {
        tint = accentGreen();
        painter.fillPath(back, AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::selectedFill, appearance));
        painter.strokePath(back, QPen(accentGreen(), 1.2));
    } else if (background) {
        painter.fillPath(back, AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::subtleFill, appearance));
    }
    // An ellipsis in a circle, 17 points across.
    const QPointF c = QRectF(rect()).center();
    painter.setPen(QPen(tint, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(c, 8.5, 8.5);
    // Without this the ring's pen would also outline the dots and make them larger.
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    // Dots of radius 1.3 set 4 apart leave gaps of 1.4 and reach 5.3 from the centre, well inside
    // the ring.
    for (const double dx : { -4.0, 0.0, 4.0 }) {
        painter.drawEllipse(c + QPointF(dx, 0), 1.3, 1.3);
    }
}
