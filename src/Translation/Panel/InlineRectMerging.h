#pragma once

#include <QList>
#include <QRectF>

#include <optional>

// Merges the rectangles of one line of text (y-up) into a few plates: sorted
// top row first and then left to right, neighbours closer than the gap that
// share enough height become one. Rectangles 1 point wide or high, or
// smaller, are dropped.
namespace InlineRectMerging {

// Without a gap: the larger of 8 points and 0.9 x the smaller height.
QList<QRectF> merged(QList<QRectF> rects, std::optional<double> maxGap = std::nullopt);

} // namespace InlineRectMerging
