#pragma once

#include "Utilities/PointImage.h"

#include <optional>

// The orientation the editor shows the captured image in: upright or turned
// by one, two or three quarter turns counter-clockwise.
enum class ImageRotation { none = 0, left = 1, upsideDown = 2, right = 3 };

namespace ImageRotations {

// 0...3; anything else gives nothing.
std::optional<ImageRotation> fromRawValue(int raw);
inline int rawValue(ImageRotation rotation)
{
    return static_cast<int>(rotation);
}
// Counter-clockwise adds a quarter turn, clockwise takes one away.
ImageRotation turned(ImageRotation rotation, bool clockwise);
// Whether the turn swaps width and height.
inline bool swapsSides(ImageRotation rotation)
{
    return rawValue(rotation) % 2 == 1;
}
// The image turned, pixel-exact; the same image for none; nothing without pixels.
std::optional<PointImage> render(ImageRotation rotation, const PointImage& image);

} // namespace ImageRotations
