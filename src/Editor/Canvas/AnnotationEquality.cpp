/*
 * Decides whether swapping one annotation for another is a real change: the type of `a` selects
 * the fields to compare, and types without a rule of their own are left to isEqual.
 */
#include "Editor/Canvas/AnnotationEquality.h"

#include "Editor/Annotations/ImageAnnotation.h"
#include "Editor/Annotations/MagnifierAnnotation.h"
#include "Editor/Annotations/MosaicAnnotation.h"

bool annotationsEqualEnough(const Annotation& a, const Annotation& b)
{
    if (const auto* mosaic = dynamic_cast<const MosaicAnnotation*>(&a)) {
        const auto* other = dynamic_cast<const MosaicAnnotation*>(&b);
        // When b is of another type `other` is null, and the answer is false before any field is
        // read.
        return other && mosaic->rect == other->rect && mosaic->blockSize == other->blockSize
            && mosaic->style == other->style && mosaic->blurRadius == other->blurRadius;
    }
    if (const auto* image = dynamic_cast<const ImageAnnotation*>(&a)) {
        const auto* other = dynamic_cast<const ImageAnnotation*>(&b);
        // cacheKey identifies shared pixel data, so copies of one QImage match, while equal pixels
        // decoded twice count as a change.
        return other && image->image.pixels.cacheKey() == other->image.pixels.cacheKey() && image->rect == other->rect
            && image->angle == other->angle;
    }
    if (const auto* magnifier = dynamic_cast<const MagnifierAnnotation*>(&a)) {
        const auto* other = dynamic_cast<const MagnifierAnnotation*>(&b);
        return other && magnifier->center == other->center && magnifier->radius == other->radius
            && magnifier->color == other->color && magnifier->lineWidth == other->lineWidth
            && magnifier->zoom == other->zoom
            && magnifier->sourceImage.pixels.cacheKey() == other->sourceImage.pixels.cacheKey()
            && magnifier->sourceCenter == other->sourceCenter;
    }
    return a.isEqual(b);
}
