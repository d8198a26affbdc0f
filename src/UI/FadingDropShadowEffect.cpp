/*
 * Scales the painter's opacity around the inherited drawing, so the widget and its shadow fade
 * together.
 */
#include "UI/FadingDropShadowEffect.h"

#include <QPainter>

#include <algorithm>

void FadingDropShadowEffect::setOpacity(qreal opacity)
{
    opacity = std::clamp(opacity, qreal(0), qreal(1));
    if (opacity != opacity_) {
        opacity_ = opacity;
        update();
    }
}

void FadingDropShadowEffect::draw(QPainter* painter)
{
    if (opacity_ <= 0) {
        return;
    }
    painter->save();
    // Multiplied, not replaced, so an opacity already on the painter still counts: 0.5 on a
    // painter at 0.8 draws at 0.4.
    painter->setOpacity(painter->opacity() * opacity_);
    QGraphicsDropShadowEffect::draw(painter);
    painter->restore();
}
