/*
 * Paints the rounded bar body, which other widgets can borrow through the static paintBackground.
 * The constructor adds no shadow; that takes a call to styleFloatingHUD.
 */
#include "Editor/Window/FloatingBarView.h"

#include "UI/AdaptiveChrome.h"
#include "UI/DropShadow.h"

#include <QPainter>
#include <QPainterPath>

FloatingBarView::FloatingBarView(const QRect& frame, QWidget* parent)
    : QWidget(parent)
{
    setGeometry(frame);
}

void FloatingBarView::styleFloatingHUD(QWidget* view)
{
    DropShadow::apply(view, 0.25, 10, -2);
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
    // The inset leaves a clear rim of 2: a bar of 390 by 42 gets a body of 386 by 38.
    path.addRoundedRect(QRectF(view.rect()).adjusted(2, 2, -2, -2), 8, 8);
    painter.fillPath(path,
        AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::toolbarBackground, AdaptiveChrome::appearance(view)));
}
