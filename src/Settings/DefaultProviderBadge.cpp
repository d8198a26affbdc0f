/*
 * A label that sizes itself to its text, paints a tinted chip and lets QLabel draw the text on
 * top.
 */
#include "Settings/DefaultProviderBadge.h"

#include "Settings/LocalizedTexts.h"
#include "Settings/SettingsStyle.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

DefaultProviderBadge::DefaultProviderBadge(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setFont(SettingsStyle::font(10, QFont::DemiBold));
    setAlignment(Qt::AlignCenter);
    SettingsStyle::setTextColor(this, SettingsStyle::systemGreen());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refreshTitle();
}

void DefaultProviderBadge::refreshTitle()
{
    setText(localized("uploadCurrentDefault"));
    // The size policy is fixed, so the layout must ask for sizeHint() again when the text changes.
    updateGeometry();
}

QSize DefaultProviderBadge::sizeHint() const
{
    const qreal textWidth = QFontMetricsF(font()).horizontalAdvance(text());
    // A text 50.5 wide gives 51 + 16 = 67; one of 30 gives 46 and is raised to 56.
    return { std::max(56, int(std::ceil(textWidth)) + 16), 16 };
}

void DefaultProviderBadge::paintEvent(QPaintEvent* event)
{
    {
        // The inner scope ends this painter before QLabel paints the same widget.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SettingsStyle::fillChip(painter, QRectF(rect()), SettingsStyle::systemGreen(), 0.16);
    }
    QLabel::paintEvent(event);
}
