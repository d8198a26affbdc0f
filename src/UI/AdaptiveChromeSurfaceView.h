#pragma once

#include "UI/AdaptiveChrome.h"

#include <QWidget>

// A rounded background in one of the chrome's styles, with a hairline border;
// it re-colours itself when the appearance changes. Its owner sizes and places it.
class AdaptiveChromeSurfaceView : public QWidget {
    Q_OBJECT
public:
    enum class Style { floating, toolbar, panel, popover, card };

    AdaptiveChromeSurfaceView(Style style, double cornerRadius, double borderWidth, QWidget* parent = nullptr);

    Style style() const { return style_; }
    double cornerRadius() const { return cornerRadius_; }
    double borderWidth() const { return borderWidth_; }
    // Children are clipped to the rounded shape when the radius is above 0.
    bool clipsToBounds() const { return cornerRadius_ > 0; }

    QColor backgroundColor() const { return background_; }
    QColor borderColor() const { return border_; }

    static AdaptiveChrome::Color color(Style style);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyAppearance();

    Style style_;
    double cornerRadius_;
    double borderWidth_;
    QColor background_;
    QColor border_;
};
