/*
 * Declares a bar whose groups are fixed by a Seeds value at construction and whose state is then
 * read through getters or followed through callbacks. The colour state lives in the ColorRow
 * member, to which the colour getters forward; size, arrow, fill and stroke values are kept here.
 * Pointers to the controls stay null, and button lists stay empty, for groups the seeds left out.
 */
#pragma once

#include "Editor/Window/ColorRow.h"
#include "Editor/Window/FloatingBarView.h"
#include "Editor/Window/ShapeStrokeStyleButtonView.h"
#include "Utilities/ArrowStyle.h"
#include "Utilities/ShapeFillMode.h"
#include "Utilities/ShapeStrokeStyle.h"

#include <QColor>

#include <functional>
#include <optional>
#include <vector>

class ArrowStyleButtonView;
class HUDSlider;
class ShapeFillModeSegmentedControl;

// The style bar of the stroke tools: arrow styles (arrow), stroke styles
// (rectangle, ellipse), the size slider, the colour row and the fill modes
// (rectangle, ellipse). Built once from its seeds; it keeps its own fields
// and reports every change through its callbacks.
class ColorSizeSubToolbar : public FloatingBarView {
    Q_OBJECT
public:
    static constexpr double barHeight = 36;

    // The arrow group appears when currentArrowStyle has a value. The stroke and fill groups
    // follow their own flags instead, so they can be shown with no current value, and a value
    // without its flag shows nothing.
    struct Seeds {
        // Empty: no slider.
        std::vector<double> sizes;
        QColor currentColor;
        // Added after baseColors even when it equals one of them; both swatches are then marked
        // when that colour is current.
        std::optional<QColor> dynamicColor;
        double currentSize = 4;
        double sizeMinValue = 1;
        // Upper end of the slider and upper limit of the sizes it reports.
        double sizeMaxValue = 16;
        std::optional<ShapeFillMode> currentShapeFillMode;
        std::optional<ShapeStrokeStyle> currentShapeStrokeStyle;
        ShapeStrokePreviewShape shapeStrokePreviewShape = ShapeStrokePreviewShape::rectangle;
        std::optional<ArrowStyle> currentArrowStyle;
        bool showsShapeFillModes = false;
        bool showsShapeStrokeStyles = false;
        std::vector<QColor> baseColors;
    };

    // The frame must be final: the controls are laid out once, here.
    ColorSizeSubToolbar(const QRect& frame, Seeds seeds, QWidget* parent = nullptr);

    static std::vector<ShapeStrokeStyle> shapeStrokeStyles(ShapeStrokePreviewShape shape);

    const QColor& currentColor() const { return colorRow_.currentColor(); }
    double currentSize() const { return currentSize_; }
    std::optional<ArrowStyle> currentArrowStyle() const { return currentArrowStyle_; }
    std::optional<ShapeFillMode> currentShapeFillMode() const { return currentShapeFillMode_; }
    std::optional<ShapeStrokeStyle> currentShapeStrokeStyle() const { return currentShapeStrokeStyle_; }
    const std::vector<QColor>& colors() const { return colorRow_.colors(); }

    // Null when sizes was empty.
    HUDSlider* sizeSlider() const { return sizeSlider_; }
    const std::vector<ColorSwatchView*>& colorButtons() const { return colorRow_.colorButtons(); }
    const std::vector<ArrowStyleButtonView*>& arrowStyleButtons() const { return arrowStyleButtons_; }
    const std::vector<ShapeStrokeStyleButtonView*>& shapeStrokeStyleButtons() const { return strokeButtons_; }
    // Null unless showsShapeFillModes was set.
    ShapeFillModeSegmentedControl* shapeFillModeControl() const { return fillControl_; }

    std::function<void(const QColor&)> onColorChanged;
    // The began and ended callbacks carry no size; currentSize() gives the value at that moment.
    std::function<void()> onSizeBegan;
    std::function<void(double)> onSizeChanged;
    std::function<void()> onSizeEnded;
    std::function<void(ArrowStyle)> onArrowStyleChanged;
    std::function<void(ShapeFillMode)> onShapeFillModeChanged;
    std::function<void(ShapeStrokeStyle)> onShapeStrokeStyleChanged;

private:
    void setup();
    double addSeparator(double x);
    void sizeSliderChanged(const HUDSlider& slider);
    void arrowStyleTapped(ArrowStyle style);
    void shapeStrokeStyleTapped(ShapeStrokeStyle style);

    // Must stay declared before the members below: they are initialised from it, in declaration
    // order, after the constructor's argument has been moved into it.
    Seeds seeds_;
    ColorRow colorRow_;
    double currentSize_;
    std::optional<ArrowStyle> currentArrowStyle_;
    std::optional<ShapeFillMode> currentShapeFillMode_;
    std::optional<ShapeStrokeStyle> currentShapeStrokeStyle_;
    // The controls get the bar as their parent, so Qt deletes them with it and these pointers own
    // nothing.
    HUDSlider* sizeSlider_ = nullptr;
    std::vector<ArrowStyleButtonView*> arrowStyleButtons_;
    std::vector<ShapeStrokeStyleButtonView*> strokeButtons_;
    ShapeFillModeSegmentedControl* fillControl_ = nullptr;
};
