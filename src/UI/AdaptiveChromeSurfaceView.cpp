/*
 * Draws a rounded, bordered rectangle in two colours that are looked up ahead of time and kept, so
 * painting itself does no lookup. The constructor and changeEvent both go through applyAppearance,
 * which refreshes the kept colours and asks for a repaint. Apart from that, resizeEvent keeps the
 * widget's mask in step with its size.
 */
#include "UI/AdaptiveChromeSurfaceView.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

AdaptiveChromeSurfaceView::AdaptiveChromeSurfaceView(
    Style style, double cornerRadius, double borderWidth, QWidget* parent)
    : QWidget(parent)
    , style_(style)
    , cornerRadius_(cornerRadius)
    , borderWidth_(borderWidth)
{
    setAttribute(Qt::WA_TranslucentBackground);
    resize(0, 0);
    applyAppearance();
}

AdaptiveChrome::Color AdaptiveChromeSurfaceView::color(Style style)
{
    switch (style) {
    case Style::floating:
        return AdaptiveChrome::Color::floatingBackground;
    case Style::toolbar:
        return AdaptiveChrome::Color::toolbarBackground;
    case Style::panel:
        return AdaptiveChrome::Color::panelBackground;
    case Style::popover:
        return AdaptiveChrome::Color::popoverBackground;
    case Style::card:
        return AdaptiveChrome::Color::cardBackground;
    }
    // Reached only by a value outside the enum; it gives the function a result on that path too.
    return AdaptiveChrome::Color::floatingBackground;
}

void AdaptiveChromeSurfaceView::applyAppearance()
{
    const auto appearance = AdaptiveChrome::appearance(*this);
    background_ = AdaptiveChrome::resolvedColor(color(style_), appearance);
    border_ = AdaptiveChrome::resolvedColor(AdaptiveChrome::Color::border, appearance);
    update();
}

void AdaptiveChromeSurfaceView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        applyAppearance();
    }
}

void AdaptiveChromeSurfaceView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A radius of 0 needs no mask and an empty rect has no shape to cut; both drop a mask set for
    // an earlier size.
    if (clipsToBounds() && !rect().isEmpty()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    } else {
        clearMask();
    }
}

void AdaptiveChromeSurfaceView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so the path moves in by half the border width. With a width
    // of 1 the box is inset by 0.5 and the line covers just the outermost pixel instead of being
    // half cut off.
    const double inset = borderWidth_ / 2;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(box, cornerRadius_, cornerRadius_);
    painter.fillPath(path, background_);
    if (borderWidth_ > 0) {
        painter.strokePath(path, QPen(border_, borderWidth_));
    }
}
