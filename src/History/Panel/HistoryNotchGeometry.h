#pragma once

#include "Utilities/DisplayCapabilities.h"

#include <QRectF>
#include <QSizeF>

#include <optional>

// The camera-housing and screen measures the notch island takes its sizes
// from (points).
struct HistoryNotchGeometry {
    double notchWidth = 200;
    double notchHeight = 24;
    double screenWidth = 1200;
    double notchLeadingX = 500;
    static constexpr double expandedHorizontalMargin = 24;
    static constexpr double expandedBottomInset = 0;
    static constexpr double contentHeight = 208;

    // A screen's frame and insets; nothing stands for "no screen at all".
    struct Screen {
        QRectF frame;
        DisplayCapabilities::ScreenInsets insets;
    };
    static HistoryNotchGeometry geometry(const std::optional<Screen>& screen);

    QSizeF collapsedSize() const { return { notchWidth, notchHeight }; }
    QSizeF expandedSize() const;
    // The width left for the filter strip between the panel's left edge and
    // the housing; at least 1.
    double filterViewportWidth(double headerInset) const;
};
