#pragma once

#include "Utilities/ShapeFillMode.h"

#include <QColor>

// The fill colour of a shape: its colour with the alpha replaced (not
// multiplied) by 1.0 for opaque and 0.42 for translucent fills.
inline QColor shapeFillColor(const QColor& color, ShapeFillMode mode)
{
    QColor fill = color;
    fill.setAlphaF(mode == ShapeFillMode::translucent ? 0.42 : 1.0);
    return fill;
}
