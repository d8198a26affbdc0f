#pragma once

#include "ScrollCapture/Stitching/ScrollOffsetEstimating.h"

// Looks for an offset at which at least two of three column bands are
// identical row for row in both frames, on a 96-column gray copy.
class ScrollOffsetEstimator final : public ScrollOffsetEstimating {
public:
    std::optional<ScrollOffsetEstimate> estimate(const QImage& from, const QImage& to) const override
    {
        return exactOverlap(from, to);
    }

    // `from` is the new frame, `to` the previous one.
    static std::optional<ScrollOffsetEstimate> exactOverlap(const QImage& from, const QImage& to);
};
