#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Where a small floating control panel goes beside a rectangle on screen.
namespace FloatingControlChrome {

// The panel's lower-left corner in global screen coordinates (y-up): at the
// anchor's top right, 8 points outside it, below the anchor when there is no
// room above, and kept 4 points inside the visible frame when one is given.
QPointF origin(QSizeF panelSize, const QRectF& anchor, const std::optional<QRectF>& visibleFrame);

} // namespace FloatingControlChrome
