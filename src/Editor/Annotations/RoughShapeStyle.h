#pragma once

#include <QRectF>

#include <cstdint>

// Parameters of the hand-drawn outline of rectangles and ellipses. Every such
// shape carries one, so switching it to hand-drawn later shows the wobble
// that belongs to it.
struct RoughShapeStyle {
    // Used in place of a zero seed: the generator must never start from 0.
    static constexpr std::uint64_t fallbackSeed = 0x9E3779B97F4A7C15ULL;

    std::uint64_t seed = fallbackSeed;
    double roughness = 0.15;
    int passes = 1;

    static RoughShapeStyle make(std::uint64_t seed, const QRectF& rect, double lineWidth);
    // Same seed, roughness recomputed for the new rect and width, passes 1...3.
    RoughShapeStyle tuned(const QRectF& rect, double lineWidth) const;

    bool operator==(const RoughShapeStyle&) const = default;

private:
    static double roughnessFor(const QRectF& rect, double lineWidth);
};
