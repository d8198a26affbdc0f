#include "Editor/Window/FloatingBarView.h"

#include "UI/AdaptiveChrome.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

FloatingBarView::FloatingBarView(const QRect& frame, QWidget* parent)
    : QWidget(parent)
{
    setGeometry(frame);
}

void FloatingBarView::styleFloatingHUD(QWidget* view)
{
    if (view == nullptr) {
        return;
    }
    auto* shadow = new QGraphicsDropShadowEffect(view);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.25f));
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 2);
    view->setGraphicsEffect(shadow);
}

void FloatingBarView::paintEvent(QPaintEvent*)
{
    paintBackground(*this);
}

void FloatingBarView::paintBackground(QWidget& view)
{
    QPainter painter(&view);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(view.rect()).adjusted(2, 2, -2, -2), 8, 8);
    painter.fillPath(path,
        AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::toolbarBackground, AdaptiveChrome::appearance(view)));
}
