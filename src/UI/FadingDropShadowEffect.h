#pragma once

#include <QGraphicsDropShadowEffect>

// A drop shadow that also fades its widget, shadow included. Qt keeps one
// effect per widget: a fade set as a second effect would replace the shadow.
class FadingDropShadowEffect final : public QGraphicsDropShadowEffect {
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
public:
    using QGraphicsDropShadowEffect::QGraphicsDropShadowEffect;

    qreal opacity() const { return opacity_; }
    // 0 (nothing drawn) to 1 (the widget and its shadow as they are).
    void setOpacity(qreal opacity);

protected:
    void draw(QPainter* painter) override;

private:
    qreal opacity_ = 1;
};
