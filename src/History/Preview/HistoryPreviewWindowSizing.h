#pragma once

#include <QRectF>
#include <QSizeF>

#include <optional>

// Where the preview window goes for an entry. Rectangles are in Qt's global
// coordinates; both rules centre the window in the visible frame, so the
// direction of y does not matter. The window's frame is its content plus the
// title row on top.
namespace HistoryPreviewWindowSizing {

// The reading size of a text: 128 and 96 points less than the visible frame,
// at least 360 x 280, at most 720 x 520.
QSizeF textContentSize(const QSizeF& visibleFrame);

// A picture of that many pixels, shown one point per pixel: shrunk (never
// enlarged) to fit the placement area (the visible frame less 8 % or 64 points
// at the sides and 32 at top and bottom), at least 360 x 220. Nothing when the
// area has no room.
std::optional<QSizeF> pictureContentSize(const QSizeF& pixelSize, const QRectF& visibleFrame, double titleRowHeight);

// The window frame around content of that size, centred in the visible frame.
QRectF centredFrame(const QSizeF& contentSize, const QRectF& visibleFrame, double titleRowHeight);

} // namespace HistoryPreviewWindowSizing
