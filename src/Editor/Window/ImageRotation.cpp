/*
 * Steps through and applies quarter turns, counted counter-clockwise from 0 to 3.
 */
#include "Editor/Window/ImageRotation.h"

#include <QTransform>

namespace ImageRotations {

std::optional<ImageRotation> fromRawValue(int raw)
{
    if (raw < 0 || raw > 3) {
        return std::nullopt;
    }
    return static_cast<ImageRotation>(raw);
}

ImageRotation turned(ImageRotation rotation, bool clockwise)
{
    // Three turns one way equal one the other way, and adding 3 keeps the remainder from going
    // negative: none becomes 3, left becomes 4 % 4 = 0.
    const int step = clockwise ? 3 : 1;
    return static_cast<ImageRotation>((rawValue(rotation) + step) % 4);
}

std::optional<PointImage> render(ImageRotation rotation, const PointImage& image)
{
    if (rotation == ImageRotation::none) {
        return image;
    }
    if (image.pixels.isNull()) {
        return std::nullopt;
    }
    // Counter-clockwise on screen: the image's top edge becomes its left edge.
    QTransform turn;
    // With y pointing down, a positive angle turns clockwise, hence the minus sign.
    turn.rotate(-90.0 * rawValue(rotation));
    QImage turned = image.pixels.transformed(turn, Qt::FastTransformation);
    if (turned.isNull()) {
        return std::nullopt;
    }
    // An image of 300 by 200 points becomes 200 by 300 for left or right.
    const QSizeF size = swapsSides(rotation) ? image.pointSize.transposed() : image.pointSize;
    return PointImage(std::move(turned), size);
}

} // namespace ImageRotations
