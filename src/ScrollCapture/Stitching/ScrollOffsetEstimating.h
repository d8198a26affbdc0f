#pragma once

#include "ScrollCapture/Stitching/ScrollOffsetEstimate.h"

#include <optional>

class QImage;

// An exact-overlap estimator, asked when the frame matcher cannot decide.
class ScrollOffsetEstimating {
public:
    virtual ~ScrollOffsetEstimating() = default;
    // `from` is the new frame, `to` the previous one.
    virtual std::optional<ScrollOffsetEstimate> estimate(const QImage& from, const QImage& to) const = 0;
};
