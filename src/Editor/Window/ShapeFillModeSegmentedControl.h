#pragma once

#include "Utilities/ShapeFillMode.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

// The three-segment fill selector of the rectangle and ellipse bars. A click
// selects and reports its segment, also the one already selected.
class ShapeFillModeSegmentedControl : public QWidget {
    Q_OBJECT
public:
    static constexpr std::array<ShapeFillMode, 3> modes { ShapeFillMode::none, ShapeFillMode::opaque,
        ShapeFillMode::translucent };

    ShapeFillModeSegmentedControl(const QRect& frame, ShapeFillMode selectedMode, QWidget* parent = nullptr);

    ShapeFillMode selectedMode() const { return selectedMode_; }
    std::function<void(ShapeFillMode)> onSelect;

    static QFont font();
    // Each title's width plus 18, at least 54.
    static std::array<double, 3> segmentWidths();
    static double totalWidth();
    // The segment under x; a boundary belongs to the left segment.
    std::optional<ShapeFillMode> mode(double x) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ShapeFillMode selectedMode_;
};
