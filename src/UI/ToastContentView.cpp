#include "UI/ToastContentView.h"

#include "UI/AdaptiveChrome.h"
#include "UI/ChromeText.h"

#include <QPainter>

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
    AdaptiveChrome::paintLabelPill(painter, *this, 8);
    ChromeText::drawLine(painter, QRectF(rect()), message_, font(), Qt::AlignHCenter, Qt::ElideNone);
}
