/*
 * Paints a single line of text on a rounded pill. fittingSize and paintEvent use the same font and
 * side margins, so a chip given its fitting size elides only text beyond the width limit.
 */
#include "Capture/Overlay/ChipView.h"

#include "UI/AdaptiveChrome.h"
#include "UI/ChromeText.h"

#include <QPainter>

#include <cmath>

ChipView::ChipView(const QString& text, const QRect& frame, QWidget* parent)
    : QWidget(parent)
    , text_(text)
{
    setGeometry(frame);
}

void ChipView::setText(const QString& text)
{
    text_ = text;
    update();
}

QFont ChipView::font()
{
    return ChromeText::systemFont(12, QFont::Medium);
}

QSizeF ChipView::fittingSize(const QString& text)
{
    // Rounded up so a fraction of a pixel does not cause eliding: 250.3 becomes 251, plus 14 on
    // each side makes 279.
    const double width = std::ceil(ChromeText::measure(text, font()).width()) + 28;
    return QSizeF(std::min(560.0, std::max(240.0, width)), 32);
}

void ChipView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    AdaptiveChrome::paintLabelPill(painter, *this, 8);
    ChromeText::drawLine(
        painter, QRectF(14, 0, width() - 28, height()), text_, font(), Qt::AlignHCenter, Qt::ElideRight);
}
