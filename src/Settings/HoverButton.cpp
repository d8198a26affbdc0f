/*
 * Remembers in hovered_ whether the pointer is inside and paints a rounded translucent highlight,
 * stronger while pressed than while hovered. Each change of state only asks for a repaint; at rest
 * nothing is painted, so the background shows through.
 */
#include "Settings/HoverButton.h"

#include "Settings/SettingsStyle.h"

#include <QChildEvent>
#include <QPainter>
#include <QPainterPath>

HoverButton::HoverButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void HoverButton::setCornerRadius(double radius)
{
    cornerRadius_ = radius;
    update();
}

void HoverButton::paintEvent(QPaintEvent*)
{
    double alpha = 0;
    if (isDown()) {
        alpha = 0.10;
    } else if (hovered_) {
        alpha = 0.06;
    }
    if (alpha <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    painter.fillPath(path, SettingsStyle::white(alpha));
}

void HoverButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void HoverButton::childEvent(QChildEvent* event)
{
    // Handling this on arrival means callers need not prepare the widgets they add. Qt applies the
    // attribute to a widget's own children too, so direct children are enough.
    if (event->added() && event->child()->isWidgetType()) {
        static_cast<QWidget*>(event->child())->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QAbstractButton::childEvent(event);
}
