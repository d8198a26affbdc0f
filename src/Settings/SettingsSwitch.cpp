/*
 * Paints a checkable button as a rounded track with a round knob; QAbstractButton supplies the
 * checked state, toggling and signals, so the code here only sets up and draws.
 */
#include "Settings/SettingsSwitch.h"

#include "Settings/SettingsStyle.h"

#include <QPainter>

SettingsSwitch::SettingsSwitch(QWidget* parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void SettingsSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? SettingsStyle::accentBlue() : SettingsStyle::white(0.16));
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double knob = track.height() - 4;
    // In the 32 by 18 widget the track spans 0.5 to 31.5 and the knob is 13 wide, so its left edge
    // sits at 2.5 when off and 16.5 when on.
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(QColor(245, 245, 247));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(SettingsStyle::accentBlue().lighter(140), 1));
        painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    }
}
