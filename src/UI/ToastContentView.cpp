#include "UI/ToastContentView.h"

#include "UI/AdaptiveChrome.h"
#include "UI/ChromeText.h"

#include <QPainter>
#include <QPainterPath>

ToastContentView::ToastContentView(const QString& message, QWidget* parent)
    : QWidget(parent)
    , message_(message)
{
}

QFont ToastContentView::font()
{
    return ChromeText::systemFont(12, QFont::Medium);
}

void ToastContentView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto appearance = AdaptiveChrome::appearance(*this);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    painter.fillPath(path, AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::floatingBackground, appearance));
    painter.strokePath(path, QPen(AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::border, appearance), 0.5));
    painter.setPen(AdaptiveChrome::labelColor(appearance));
    ChromeText::drawLine(painter, QRectF(rect()), message_, font(), Qt::AlignHCenter, Qt::ElideNone);
}
