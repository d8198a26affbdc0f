#pragma once

#include <QRectF>
#include <QSizeF>

// Where a floating style bar goes, in the host view's y-up points: centred
// under its toolbar strip 4 points away (further out by the beautify band),
// over the strip when there is no room below, kept 8 points inside the host.
namespace FloatingBarPlacement {

inline constexpr double gap = 4;
inline constexpr double margin = 8;
// The band the beautify bar takes next to the toolbar.
inline constexpr double beautifyBand = 40;

QRectF frame(const QRectF& anchor, const QRectF& hostBounds, QSizeF size, double beautifyOffset);

} // namespace FloatingBarPlacement
