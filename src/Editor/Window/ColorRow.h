#pragma once

#include "Editor/Window/ColorSwatchView.h"

#include <QColor>

#include <functional>
#include <optional>
#include <vector>

// The colour row of the colour/size and text bars: the palette, then the
// picked colour as an ink bottle. A tap makes the swatch's colour current
// and reports it, also when it already was.
class ColorRow {
public:
    static constexpr double swatchSide = 18;
    static constexpr double pitch = 23;

    ColorRow(std::vector<QColor> baseColors, std::optional<QColor> dynamicColor, QColor currentColor);

    // The palette followed by the picked colour.
    const std::vector<QColor>& colors() const { return colors_; }
    const QColor& currentColor() const { return currentColor_; }
    const std::vector<ColorSwatchView*>& colorButtons() const { return buttons_; }
    std::function<void(const QColor&)> onColorChanged;

    // Builds the swatches at x in the bar, centred on middleY; returns the x after the last.
    double build(QWidget* bar, double x, double middleY);
    // Width of n swatches with their gaps.
    static double width(int count);
    void colorTapped(const ColorSwatchView& swatch);

private:
    void updateColorSelection();

    std::vector<QColor> colors_;
    std::size_t baseCount_;
    bool hasDynamic_;
    QColor currentColor_;
    std::vector<ColorSwatchView*> buttons_;
};
