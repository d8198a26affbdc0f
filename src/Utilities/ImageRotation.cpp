/*
 * Does arithmetic on quarter turns and applies them to images. The enum's value is the number of
 * counter-clockwise quarter turns, and turned(), swapsAxes() and degrees() compute directly with
 * it, so its numbering must not change. matrix() works with y pointing up, whereas render() works
 * in pixel rows that run downward and so needs transforms of its own.
 */
#include "Utilities/ImageRotation.h"

#include <QPainter>

namespace ImageRotations {

int rawValue(ImageRotation rotation)
{
    return static_cast<int>(rotation);
}

ImageRotation fromRawValue(int raw)
{
    return raw >= 0 && raw <= 3 ? static_cast<ImageRotation>(raw) : ImageRotation::none;
}

ImageRotation turned(ImageRotation rotation, bool clockwise)
{
    // Three turns counter-clockwise equal one clockwise: none gives (0 + 3) % 4 = 3, right. Adding
    // 3 instead of subtracting 1 keeps the remainder from going negative.
    return fromRawValue((rawValue(rotation) + (clockwise ? 3 : 1)) % 4);
}

bool swapsAxes(ImageRotation rotation)
{
    return rawValue(rotation) % 2 == 1;
}

double degrees(ImageRotation rotation)
{
    return 90.0 * rawValue(rotation);
}

QTransform matrix(ImageRotation rotation)
{
    switch (rotation) {
    case ImageRotation::none:
        return QTransform();
    case ImageRotation::left:
        return QTransform(0, 1, -1, 0, 0, 0);
    case ImageRotation::upsideDown:
        return QTransform(-1, 0, 0, -1, 0, 0);
    case ImageRotation::right:
        return QTransform(0, -1, 1, 0, 0, 0);
    }
    return QTransform();
}

std::optional<PointImage> render(ImageRotation rotation, const PointImage& image)
{
    // Tested before the null check, so an image without pixels passes through unchanged when there
    // is no turn.
    if (rotation == ImageRotation::none) {
        return image;
    }
    if (image.pixels.isNull()) {
        return std::nullopt;
    }
    const int w = image.pixels.width();
    const int h = image.pixels.height();
    const bool swap = swapsAxes(rotation);
    QImage out(swap ? h : w, swap ? w : h, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) {
        return std::nullopt;
    }
    out.fill(Qt::transparent);
    QPainter painter(&out);
    // Pixel rows run downward, so a counter-clockwise turn on screen is a
    // clockwise one in pixel space.
    switch (rotation) {
    case ImageRotation::left:
        // The offset moves the turned picture back into the canvas. For 300 x 200 pixels, x' = y
        // and y' = 300 - x, so the top right corner (300, 0) lands at (0, 0) of a 200 x 300
        // result.
        painter.setTransform(QTransform(0, -1, 1, 0, 0, w));
        break;
    case ImageRotation::upsideDown:
        painter.setTransform(QTransform(-1, 0, 0, -1, w, h));
        break;
    case ImageRotation::right:
        painter.setTransform(QTransform(0, 1, -1, 0, h, 0));
        break;
    case ImageRotation::none:
        break;
    }
    // Copies the pixels with their alpha instead of blending them onto the canvas.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), image.pixels);
    // The painter must let go of the image before it is moved into the result.
    painter.end();
    const QSizeF size = swap ? image.pointSize.transposed() : image.pointSize;
    return PointImage(std::move(out), size);
}

} // namespace ImageRotations
