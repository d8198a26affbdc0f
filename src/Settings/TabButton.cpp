/*
 * Paints a sidebar tab by hand and turns presses and keys into the activated signal. The button
 * does not select itself: activated just reports its tab, and the highlight changes when
 * setSelected is called. Enter and leave events drive the hover state, and paintEvent combines
 * selection, hover and focus into one look.
 */
#include "Settings/TabButton.h"

#include "Settings/SettingsStyle.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

using SettingsStyle::white;

TabButton::TabButton(SettingsTab tab, QWidget* parent)
    : QWidget(parent)
    , tab_(tab)
    , title_(SettingsTabs::title(tab))
{
    setFixedHeight(46);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title_);
}

void TabButton::setTitle(const QString& title)
{
    // The title is painted rather than held by a label, so the accessible name has to follow it by
    // hand.
    title_ = title;
    setAccessibleName(title);
    update();
}

void TabButton::setSelected(bool selected)
{
    selected_ = selected;
    update();
}

void TabButton::setHovered(bool hovered)
{
    if (hovered_ != hovered) {
        hovered_ = hovered;
        update();
    }
}

void TabButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres a pen of width 1 on whole pixels and keeps the outline inside
    // the widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (selected_) {
        painter.setPen(QPen(white(0.14), 1));
        painter.setBrush(QColor::fromRgbF(0.22f, 0.40f, 0.85f));
        painter.drawRoundedRect(bounds, 12, 12);
    } else if (hovered_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(white(0.05));
        painter.drawRoundedRect(bounds, 12, 12);
    }
    // At the fixed height of 46 the chip's top is 18 / 2.0 + 0.5 = 9.5; a 27 square with its
    // outline then covers 28 pixels.
    const QRectF chip(12.5, (height() - 28) / 2.0 + 0.5, 27, 27);
    painter.setPen(QPen(selected_ ? white(0.30) : white(0.08), 1));
    painter.setBrush(selected_ ? white(0.22) : white(0.06));
    painter.drawRoundedRect(chip, 8, 8);
    painter.setPen(selected_ ? QColor(Qt::white) : SettingsTabs::iconTint(tab_));
    painter.setFont(SettingsStyle::font(15, QFont::DemiBold));
    painter.drawText(chip, Qt::AlignCenter, SettingsTabs::iconGlyph(tab_));
    painter.setPen(selected_ ? QColor(Qt::white) : white(0.82));
    painter.setFont(SettingsStyle::font(14, QFont::DemiBold));
    // The chip ends at x = 39.5, so the text starts at 51.5; at a width of 196 it gets 132.5,
    // which leaves 12 free on the right.
    const QRectF text(chip.right() + 12, 0, width() - chip.right() - 24, height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
        painter.fontMetrics().elidedText(title_, Qt::ElideRight, int(text.width())));
    // The selected tab shows no focus ring, as its fill already marks it.
    if (hasFocus() && !selected_) {
        painter.setPen(QPen(SettingsStyle::accentBlue(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds, 12, 12);
    }
}

void TabButton::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    Q_EMIT activated(tab_);
}

void TabButton::keyPressEvent(QKeyEvent* event)
{
    if (isEnabled() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return)) {
        Q_EMIT activated(tab_);
        return;
    }
    // Other keys go on to the base class, which lets the parent handle those it does not use.
    QWidget::keyPressEvent(event);
}

void TabButton::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void TabButton::leaveEvent(QEvent* event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}
