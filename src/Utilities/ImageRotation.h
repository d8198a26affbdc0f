#pragma once

#include "Utilities/PointImage.h"

#include <QTransform>

#include <optional>

// The orientation in which the editor shows the captured image: upright or
// turned by one, two or three quarter turns counter-clockwise.
enum class ImageRotation { none = 0, left = 1, upsideDown = 2, right = 3 };

namespace ImageRotations {

int rawValue(ImageRotation rotation);
// 0...3; any other value gives none.
ImageRotation fromRawValue(int raw);
// Counter-clockwise: none -> left -> upsideDown -> right -> none; clockwise the reverse.
ImageRotation turned(ImageRotation rotation, bool clockwise);
// Whether the turn swaps width and height.
bool swapsAxes(ImageRotation rotation);
// Counter-clockwise degrees: 0, 90, 180, 270.
double degrees(ImageRotation rotation);
// The turn as a y-up linear map (a counter-clockwise turn by degrees()).
QTransform matrix(ImageRotation rotation);
// The image turned (none gives the image itself); nothing without pixels.
std::optional<PointImage> render(ImageRotation rotation, const PointImage& image);

} // namespace ImageRotations
