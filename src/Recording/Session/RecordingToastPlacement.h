#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Where a toast shown during a recording goes so that it stays out of the
// recorded rectangle (the X server cannot leave our windows out of a grab).
namespace RecordingToastPlacement {

// The centre (global y-up points) of the first place of a toast of this size
// inside the screen that keeps 8 points clear of `avoid`: the screen's middle,
// then below, above, left of and right of `avoid`. None when nothing fits.
std::optional<QPointF> centerOutside(const QRectF& avoid, QSizeF toastSize, const QRectF& screenFrame);

} // namespace RecordingToastPlacement
