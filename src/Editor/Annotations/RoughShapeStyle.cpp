/*
 * Derives the hand-drawn parameters from a shape's size and line width, replacing a zero seed.
 */
#include "Editor/Annotations/RoughShapeStyle.h"

#include <algorithm>

double RoughShapeStyle::roughnessFor(const QRectF& rect, double lineWidth)
{
    // The larger of the two terms counts, kept within 0.15 to 0.55: a 200 by 100 rect with width 5
    // gives max(0.1, 0.2) = 0.2.
    const double raw = std::max(std::min(rect.width(), rect.height()) * 0.001, lineWidth * 0.04);
    return std::max(std::min(raw, 0.55), 0.15);
}

RoughShapeStyle RoughShapeStyle::make(std::uint64_t seed, const QRectF& rect, double lineWidth)
{
    RoughShapeStyle style;
    style.seed = seed == 0 ? fallbackSeed : seed;
    style.roughness = roughnessFor(rect, lineWidth);
    style.passes = 1;
    return style;
}

RoughShapeStyle RoughShapeStyle::tuned(const QRectF& rect, double lineWidth) const
{
    RoughShapeStyle style;
    style.seed = seed == 0 ? fallbackSeed : seed;
    style.roughness = roughnessFor(rect, lineWidth);
    style.passes = std::clamp(passes, 1, 3);
    return style;
}
