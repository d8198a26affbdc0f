/*
 * Stores the inserted picture and paints it stretched into the rectangle that the base class
 * keeps.
 */
#include "Editor/Annotations/ImageAnnotation.h"

ImageAnnotation::ImageAnnotation(PointImage image, QRectF rect, double rotation)
    : PictureAnnotationValue(rect, rotation)
    , image(std::move(image))
{
}

void ImageAnnotation::draw(QPainter& painter, const QRectF&) const
{
    drawPictureInRect(painter, image.pixels, rect);
}

// The picture counts as equal only if pixels and point size both match.
bool ImageAnnotation::operator==(const ImageAnnotation& other) const
{
    return image.pixels == other.image.pixels && image.pointSize == other.image.pointSize
        && PictureAnnotationValue::operator==(other);
}
