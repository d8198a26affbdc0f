/*
 * Paints a tooltip's text on one line over a rounded pill, in the same font that ToolTipWindow
 * measures with, so window width and drawn text agree.
 */
#include "UI/ToolTipContentView.h"

#include "UI/AdaptiveChrome.h"
#include "UI/ChromeText.h"

#include <QPainter>

ToolTipContentView::ToolTipContentView(const QString& text, QWidget* parent)
    : QWidget(parent)
    , text_(text)
{
}

QFont ToolTipContentView::font()
{
    return ChromeText::systemFont(11, QFont::Medium);
}

void ToolTipContentView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    AdaptiveChrome::paintLabelPill(painter, *this, 6);
    ChromeText::drawLine(painter, QRectF(rect()), text_, font(), Qt::AlignHCenter, Qt::ElideNone);
}
