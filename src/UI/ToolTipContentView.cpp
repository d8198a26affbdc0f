#include "UI/ToolTipContentView.h"

#include "UI/AdaptiveChrome.h"
#include "UI/ChromeText.h"

#include <QPainter>
#include <QPainterPath>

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
    painter.setRenderHint(QPainter::Antialiasing);
    const auto appearance = AdaptiveChrome::appearance(*this);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    painter.fillPath(path, AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::floatingBackground, appearance));
    painter.strokePath(path, QPen(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::border, appearance), 0.5));
    painter.setPen(AdaptiveChrome::labelColor(appearance));
    ChromeText::drawLine(painter, QRectF(rect()), text_, font(), Qt::AlignHCenter, Qt::ElideNone);
}
