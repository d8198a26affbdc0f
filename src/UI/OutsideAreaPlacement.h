#pragma once

#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

class QScreen;

// Where one of our floating windows goes so that a screen grab of an area
// never holds it: the X server cannot leave a window out of a grab, so the
// window has to stand outside the area. All rectangles are global screen
// coordinates (y-up).
namespace OutsideAreaPlacement {

// Points kept clear between the area and the window (the recording's red
// frame lies within them).
inline constexpr double kClearance = 8;

// The first frame of this size that lies inside one of the displays (visible
// frames) and keeps kClearance clear of `area`: `preferred` as it stands; then
// on each display in order, beside the area (above, below, left, right, each
// pushed inside the display); then the display's corners and its middle.
// None when nothing fits anywhere.
std::optional<QRectF> frameOutside(
    QSizeF size, const QRectF& area, const QRectF& preferred, const std::vector<QRectF>& displays);

// For a message: the middle of the first display whose middle is clear of
// the area, else the first frame outside it as frameOutside finds it.
std::optional<QRectF> centredOutside(QSizeF size, const QRectF& area, const std::vector<QRectF>& displays);

// Whether a frame stays clear of the area.
bool isClear(const QRectF& frame, const QRectF& area);

// Where a window dragged from `from` towards `to` goes: `to` when it is clear
// of the area; otherwise `to` pushed back across the nearest edge of the area
// that `from` was clear of, so the window stops at that edge and slides along
// it as the pointer moves on.
QRectF draggedFrame(const QRectF& from, const QRectF& to, const QRectF& area);

// The visible frames of every screen, `first`'s own first.
std::vector<QRectF> visibleFrames(const QScreen* first);

} // namespace OutsideAreaPlacement
