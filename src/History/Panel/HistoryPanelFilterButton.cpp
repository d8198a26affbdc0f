/*
 * Draws a filter chip whose look depends on two things: whether it is selected and whether it is
 * the favourites chip. The favourites chip shows a star and uses its title only for the tooltip
 * and the accessible name. sizeHint() and paintEvent() share the font and the padding and must be
 * changed together.
 */
#include "History/Panel/HistoryPanelFilterButton.h"

#include "History/Panel/HistoryPanelSymbol.h"
#include "UI/AccentGreen.h"
#include "UI/ChromeText.h"

#include <QPainter>

#include <cmath>

namespace {

QFont labelFont()
{
    return ChromeText::systemFont(13, QFont::DemiBold);
}

} // namespace

HistoryPanelFilterButton::HistoryPanelFilterButton(HistoryPanelFilter filter, QWidget* parent)
    : HistoryPanelControl(parent)
    , filter_(filter)
{
    setTitle(HistoryPanelFilters::title(filter));
    resize(sizeHint());
}

void HistoryPanelFilterButton::setSelected(bool selected)
{
    isSelected_ = selected;
    applyAppearance();
}

void HistoryPanelFilterButton::setTitle(const QString& title)
{
    title_ = title;
    setToolTip(title);
    setAccessibleName(title);
    // Announces the new hint to a parent layout but does not resize the chip; the constructor
    // therefore calls resize() itself.
    updateGeometry();
    update();
}

void HistoryPanelFilterButton::applyAppearance()
{
    update();
}

QSize HistoryPanelFilterButton::sizeHint() const
{
    if (filter_ == HistoryPanelFilter::favorites) {
        return { 40, 28 };
    }
    // The 36 is the 18 of padding that paintEvent() takes off on each side. A title 41.3 wide
    // gives 42 + 36 = 78; rounding up keeps the text from being elided at this size.
    return { static_cast<int>(std::ceil(ChromeText::measure(title_, labelFont()).width())) + 36, 28 };
}

void HistoryPanelFilterButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    painter.setPen(Qt::NoPen);
    QColor background = isSelected_ ? accentGreen() : QColor(255, 255, 255);
    background.setAlphaF(isSelected_ ? 0.95f : 0.1f);
    painter.setBrush(background);
    painter.drawRoundedRect(r, 14, 14);
    if (filter_ == HistoryPanelFilter::favorites) {
        QColor tint = isSelected_ ? QColor(0, 0, 0) : QColor(255, 255, 255);
        tint.setAlphaF(isSelected_ ? 1.0f : 0.72f);
        HistoryPanelSymbol::draw(
            painter, QStringLiteral("star.fill"), QRectF(r.center().x() - 7, r.center().y() - 7, 14, 14), tint);
        return;
    }
    QColor text = isSelected_ ? QColor(0, 0, 0) : QColor(255, 255, 255);
    text.setAlphaF(isSelected_ ? 1.0f : 0.66f);
    painter.setPen(text);
    ChromeText::drawLine(painter, r.adjusted(18, 0, -18, 0), title_, labelFont(), Qt::AlignHCenter, Qt::ElideRight);
}
