#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class HoverToolTip;

// One swatch of a style bar's colour row: a palette dot, or the colour taken
// with the colour picker drawn as an ink bottle. A green ring marks the
// current colour.
class ColorSwatchView : public QWidget {
    Q_OBJECT
public:
    enum class Style { paletteDot, pickedInkBottle };

    ColorSwatchView(const QColor& color, Style style, const QRect& frame, QWidget* parent = nullptr);

    const QColor& color() const { return color_; }
    Style style() const { return style_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    int itemIndex() const { return itemIndex_; }
    void setItemIndex(int index) { itemIndex_ = index; }
    QString hoverTip() const;
    void setHoverTip(const QString& text);

    std::function<void(ColorSwatchView&)> onTap;

    // Red, green and blue each within 0.01; alpha is not compared; a colour
    // without RGB components matches nothing.
    static bool colorsMatch(const QColor& a, const QColor& b);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void drawInkBottle(QPainter& painter) const;

    QColor color_;
    Style style_;
    bool selected_ = false;
    int itemIndex_ = 0;
    HoverToolTip* hoverTip_;
};
