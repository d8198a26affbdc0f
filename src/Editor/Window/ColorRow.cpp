/*
 * Lays out one swatch per colour and keeps one current colour for the row. build creates the
 * swatches and points their taps at colorTapped, which turns a swatch's index back into a colour,
 * reports it and refreshes the selection. buttons_ and colors_ are matched by index, so their
 * order must stay the same.
 */
#include "Editor/Window/ColorRow.h"

#include "Utilities/Localizer.h"

#include <cmath>

ColorRow::ColorRow(std::vector<QColor> baseColors, std::optional<QColor> dynamicColor, QColor currentColor)
    : colors_(std::move(baseColors))
    , baseCount_(colors_.size())
    , hasDynamic_(dynamicColor.has_value())
    , currentColor_(std::move(currentColor))
{
    if (dynamicColor) {
        // baseCount_ was taken before this append, so it is also the picked colour's index.
        colors_.push_back(*dynamicColor);
    }
}

double ColorRow::width(int count)
{
    // Five swatches take 5 * 18 + 4 * 5 = 110; for zero, max keeps the gap count from going
    // negative.
    return count * swatchSide + std::max(0, count - 1) * (pitch - swatchSide);
}

double ColorRow::build(QWidget* bar, double x, double middleY)
{
    for (std::size_t j = 0; j < colors_.size(); ++j) {
        const bool bottle = hasDynamic_ && j == baseCount_;
        const QRect frame(qRound(x), qRound(middleY - swatchSide / 2), int(swatchSide), int(swatchSide));
        auto* swatch = new ColorSwatchView(colors_[j],
            bottle ? ColorSwatchView::Style::pickedInkBottle : ColorSwatchView::Style::paletteDot, frame, bar);
        swatch->setSelected(ColorSwatchView::colorsMatch(colors_[j], currentColor_));
        swatch->setItemIndex(static_cast<int>(j));
        if (bottle) {
            swatch->setHoverTip(Localizer::string(QStringLiteral("tipPickedInkBottle")));
        }
        // The closure holds this row's address, so the row must stay in place while its swatches
        // live.
        swatch->onTap = [this](ColorSwatchView& tapped) { colorTapped(tapped); };
        buttons_.push_back(swatch);
        x += pitch;
    }
    // One full pitch past the last swatch, so its gap of 5 is included.
    return x;
}

void ColorRow::colorTapped(const ColorSwatchView& swatch)
{
    const int index = swatch.itemIndex();
    if (index < 0 || index >= static_cast<int>(colors_.size())) {
        return;
    }
    currentColor_ = colors_[static_cast<std::size_t>(index)];
    if (onColorChanged) {
        onColorChanged(currentColor_);
    }
    updateColorSelection();
}

void ColorRow::updateColorSelection()
{
    for (std::size_t i = 0; i < buttons_.size() && i < colors_.size(); ++i) {
        buttons_[i]->setSelected(ColorSwatchView::colorsMatch(colors_[i], currentColor_));
    }
}
