/*
 * Places the bar's optional groups from left to right with one running x, and turns each control's
 * event into a stored value and a callback. setup runs once, from the constructor, before the
 * owner can have set a callback, so each closure looks its callback up when the event fires. The
 * arrow, stroke and slider groups end with a separator, while the fill modes bring their own in
 * front of them.
 */
#include "Editor/Window/ColorSizeSubToolbar.h"

#include "Editor/Controls/HUDSlider.h"
#include "Editor/Window/ArrowStyleButtonView.h"
#include "Editor/Window/ShapeFillModeSegmentedControl.h"
#include "UI/AdaptiveSeparatorView.h"
#include "UI/ToolTipWindow.h"

#include <QPointer>

#include <algorithm>

namespace {

constexpr double kOptionWidth = 27;
constexpr double kOptionHeight = 20;
constexpr double kOptionPitch = 31;
constexpr double kSliderWidth = 136;

QRect frameAt(double x, double y, double w, double h)
{
    return QRect(qRound(x), qRound(y), qRound(w), qRound(h));
}

} // namespace

ColorSizeSubToolbar::ColorSizeSubToolbar(const QRect& frame, Seeds seeds, QWidget* parent)
    : FloatingBarView(frame, parent)
    , seeds_(std::move(seeds))
    , colorRow_(seeds_.baseColors, seeds_.dynamicColor, seeds_.currentColor)
    , currentSize_(seeds_.currentSize)
    , currentArrowStyle_(seeds_.currentArrowStyle)
    , currentShapeFillMode_(seeds_.currentShapeFillMode)
    , currentShapeStrokeStyle_(seeds_.currentShapeStrokeStyle)
{
    setup();
}

std::vector<ShapeStrokeStyle> ColorSizeSubToolbar::shapeStrokeStyles(ShapeStrokePreviewShape shape)
{
    // setup makes one button per entry in this order, so an ellipse's group is one pitch of 31
    // narrower.
    if (shape == ShapeStrokePreviewShape::ellipse) {
        return { ShapeStrokeStyle::standard, ShapeStrokeStyle::handDrawn };
    }
    return { ShapeStrokeStyle::standard, ShapeStrokeStyle::rounded, ShapeStrokeStyle::handDrawn };
}

double ColorSizeSubToolbar::addSeparator(double x)
{
    // At a height of 36 the line is 24 tall, with 6 free above and below. The x comes back
    // unchanged, so callers add the gap that follows.
    new AdaptiveSeparatorView(frameAt(x, 6, 1, height() - 12), this);
    return x;
}

void ColorSizeSubToolbar::setup()
{
    const double m = height() / 2.0;
    double x = 12;
    if (currentArrowStyle_) {
        for (const ArrowStyle style :
            { ArrowStyle::tapered, ArrowStyle::doubleEnded, ArrowStyle::line, ArrowStyle::dotTail }) {
            auto* button = new ArrowStyleButtonView(
                frameAt(x, m - 10, kOptionWidth, kOptionHeight), style, style == *currentArrowStyle_, this);
            button->onTap = [this, style](StyleOptionView&) { arrowStyleTapped(style); };
            arrowStyleButtons_.push_back(button);
            x += kOptionPitch;
        }
        // x stands one pitch past the last button, whose right edge is 4 back (31 - 27). Four
        // buttons from 12 give x = 136, the line at 138 and the next group at 147.
        x = addSeparator(x - 4 + 6) + 9;
    }
    if (seeds_.showsShapeStrokeStyles) {
        for (const ShapeStrokeStyle style : shapeStrokeStyles(seeds_.shapeStrokePreviewShape)) {
            // An empty optional equals no style, so without a seeded stroke style no button starts
            // selected.
            auto* button = new ShapeStrokeStyleButtonView(frameAt(x, m - 10, kOptionWidth, kOptionHeight), style,
                seeds_.shapeStrokePreviewShape, currentShapeStrokeStyle_ == style, this);
            button->onTap = [this, style](StyleOptionView&) { shapeStrokeStyleTapped(style); };
            strokeButtons_.push_back(button);
            x += kOptionPitch;
        }
        x = addSeparator(x - 4 + 6) + 9;
    }
    if (!seeds_.sizes.empty()) {
        // The start value is clamped to the slider's range: with a maximum of 16, a seed of 40
        // shows as 16 and 0.5 as 1. currentSize_ keeps the seed until the slider reports a change.
        sizeSlider_ = new HUDSlider(frameAt(x, m - 12, kSliderWidth, 24),
            std::min(seeds_.sizeMaxValue, std::max(1.0, currentSize_)), 1, seeds_.sizeMaxValue, this);
        sizeSlider_->setContinuous(true);
        sizeSlider_->action = [this](HUDSlider& slider) { sizeSliderChanged(slider); };
        // The guarded pointer turns both editing callbacks into no-ops once the bar is gone.
        QPointer<ColorSizeSubToolbar> bar(this);
        sizeSlider_->onEditingBegan = [bar] {
            if (bar && bar->onSizeBegan) {
                bar->onSizeBegan();
            }
        };
        sizeSlider_->onEditingEnded = [bar] {
            if (bar && bar->onSizeEnded) {
                bar->onSizeEnded();
            }
        };
        x += kSliderWidth + 8;
        addSeparator(x);
        x += 10;
    }
    colorRow_.onColorChanged = [this](const QColor& color) {
        if (onColorChanged) {
            onColorChanged(color);
        }
    };
    x = colorRow_.build(this, x, m);
    if (seeds_.showsShapeFillModes) {
        // build left x 5 past the last swatch (23 - 18), so the line stands 6 after that swatch
        // and the control 9 after the line.
        x = addSeparator(x - 5 + 6) + 9;
        // none is only what the control shows at first; currentShapeFillMode_ stays empty until a
        // mode is selected.
        fillControl_
            = new ShapeFillModeSegmentedControl(frameAt(x, m - 12, ShapeFillModeSegmentedControl::totalWidth(), 24),
                currentShapeFillMode_.value_or(ShapeFillMode::none), this);
        fillControl_->onSelect = [this](ShapeFillMode mode) {
            currentShapeFillMode_ = mode;
            if (onShapeFillModeChanged) {
                onShapeFillModeChanged(mode);
            }
        };
    }
}

void ColorSizeSubToolbar::sizeSliderChanged(const HUDSlider& slider)
{
    currentSize_ = std::min(seeds_.sizeMaxValue, std::max(1.0, slider.doubleValue()));
    if (onSizeChanged) {
        onSizeChanged(currentSize_);
    }
}

void ColorSizeSubToolbar::arrowStyleTapped(ArrowStyle style)
{
    ToolTipWindow::hide();
    currentArrowStyle_ = style;
    // The field is already new when the listener runs, but the buttons are not. They are touched
    // after it returns, so the listener must not delete the bar.
    if (onArrowStyleChanged) {
        onArrowStyleChanged(style);
    }
    for (ArrowStyleButtonView* button : arrowStyleButtons_) {
        button->setSelected(button->style() == style);
    }
}

void ColorSizeSubToolbar::shapeStrokeStyleTapped(ShapeStrokeStyle style)
{
    ToolTipWindow::hide();
    currentShapeStrokeStyle_ = style;
    if (onShapeStrokeStyleChanged) {
        onShapeStrokeStyleChanged(style);
    }
    for (ShapeStrokeStyleButtonView* button : strokeButtons_) {
        button->setSelected(button->style() == style);
    }
}
