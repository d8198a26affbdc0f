/*
 * Shows a permission's state as a coloured chip with text. Both setters store their value and call
 * refreshTitle, which derives colour and text from the two together, so they may be called in
 * either order.
 */
#include "Settings/StatusBadge.h"

#include "Settings/SettingsStyle.h"
#include "Utilities/Localizer.h"

#include <QPainter>

StatusBadge::StatusBadge(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setFont(SettingsStyle::font(10, QFont::DemiBold));
    setContentsMargins(6, 2, 6, 2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusBadge::setGranted(bool granted)
{
    granted_ = granted;
    refreshTitle();
}

void StatusBadge::setLimitation(const QString& key)
{
    limitation_ = key;
    refreshTitle();
}

void StatusBadge::refreshTitle()
{
    // A limitation counts only while the permission is granted; otherwise the ordinary text shows
    // and the key is kept for later.
    const bool limited = granted_ && !limitation_.isEmpty();
    color_ = granted_ && !limited ? SettingsStyle::systemGreen() : SettingsStyle::systemOrange();
    SettingsStyle::setTextColor(this, color_);
    setText(Localizer::string(limited
            ? limitation_
            : (granted_ ? QStringLiteral("permissionGranted") : QStringLiteral("permissionNotGranted"))));
}

void StatusBadge::paintEvent(QPaintEvent* event)
{
    // The chip goes under the text QLabel draws afterwards; without text nothing is filled.
    if (!text().isEmpty()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SettingsStyle::fillChip(painter, QRectF(rect()), color_, 0.18);
    }
    QLabel::paintEvent(event);
}
