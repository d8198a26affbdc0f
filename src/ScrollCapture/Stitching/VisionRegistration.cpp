/*
 * Estimates how far the content moved between two gray frames by phase correlation, over one
 * rectangle or over five regions whose answers are then pooled. Each estimate passes plausibility
 * checks before it is rounded to whole rows. The pooled results are candidates ordered by how many
 * regions agree, not a single verdict, and the list may be empty.
 */
#include "ScrollCapture/Stitching/VisionRegistration.h"

#include "ScrollCapture/Stitching/GrayFrame.h"
#include "ScrollCapture/Stitching/PhaseCorrelation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Passes the address of the rectangle's top left pixel with the whole frame's width, since the
// rectangle's rows lie that many pixels apart.
PhaseCorrelation::GrayImage crop(const GrayFrame& frame, const QRect& rect)
{
    return { frame.pixels.data() + ptrdiff_t(rect.y()) * frame.width + rect.x(), frame.width, rect.width(),
        rect.height() };
}

} // namespace

std::optional<int> visionShift(const GrayFrame& previous, const GrayFrame& current, const QRect& rect)
{
    const QRect bounds(0, 0, previous.width, previous.height);
    if (rect.isEmpty() || !bounds.contains(rect) || previous.width != current.width
        || previous.height != current.height) {
        return std::nullopt;
    }
    const auto translation = PhaseCorrelation::estimate(crop(previous, rect), crop(current, rect));
    // Checked before rounding, because lround() has no defined result for NaN or infinity.
    if (!translation || !std::isfinite(translation->ty) || !std::isfinite(translation->tx)) {
        return std::nullopt;
    }
    // Sideways drift may reach 1% of the width, but at least 3 pixels: 8 at width 800 and 3 at
    // width 200.
    if (std::abs(translation->ty) >= previous.height
        || std::abs(translation->tx) > std::max(previous.width / 100.0, 3.0)) {
        return std::nullopt;
    }
    return static_cast<int>(std::lround(translation->ty));
}

std::vector<int> regionalVisionShifts(const GrayFrame& previous, const GrayFrame& current)
{
    const int h = previous.height;
    const int vy = h > 39 ? h / 20 : 2;
    const InteriorColumns columns = InteriorColumns::of(previous.width);
    const int span = columns.span;
    const int rh = h - 2 * vy;
    const int third = span / 3;
    const int x = InteriorColumns::first;
    // Three side by side columns and two bands of two thirds the height, which overlap in the
    // middle. The last column takes the rounding rest: a span of 100 gives widths 33, 33 and 34.
    // In very small frames a region can come out empty, and visionShift() then gives no answer for
    // it.
    const QRect regions[] = {
        QRect(x, vy, third, rh),
        QRect(third + x, vy, 2 * span / 3 - third, rh),
        QRect(2 * span / 3 + x, vy, span - 2 * span / 3, rh),
        QRect(x, vy, span, 2 * rh / 3),
        QRect(x, vy + rh / 3, span, 2 * rh / 3),
    };
    std::vector<int> shifts;
    for (const QRect& region : regions) {
        const auto shift = visionShift(previous, current, region);
        if (shift && *shift != 0) {
            shifts.push_back(*shift);
        }
    }
    return groupRegionalShifts(std::move(shifts));
}

std::vector<int> groupRegionalShifts(std::vector<int> shifts)
{
    std::sort(shifts.begin(), shifts.end());
    std::vector<std::vector<int>> groups;
    for (int shift : shifts) {
        // Measured from the group's smallest member, not from its neighbour, so groups cannot
        // chain along: 4, 6, 8 gives {4, 6} and {8}.
        if (!groups.empty() && shift - groups.back().front() <= 2) {
            groups.back().push_back(shift);
        } else {
            groups.push_back({ shift });
        }
    }
    const auto middle = [](const std::vector<int>& group) { return group[group.size() / 2]; };
    // Equal sizes are ordered by the smaller movement. If that ties as well, as with -5 and 5, the
    // stable sort keeps the ascending order and -5 comes first.
    std::stable_sort(groups.begin(), groups.end(), [&](const auto& a, const auto& b) {
        if (a.size() != b.size()) {
            return a.size() > b.size();
        }
        return std::abs(middle(a)) < std::abs(middle(b));
    });
    std::vector<int> result;
    for (const auto& group : groups) {
        result.push_back(middle(group));
    }
    return result;
}
