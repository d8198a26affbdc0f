/*
 * Pairs a picture with the rectangle and rotation handed to the base class; equality is written by
 * hand in the source file.
 */
#pragma once

#include "Editor/Annotations/PictureAnnotationValue.h"
#include "Utilities/PointImage.h"

// An inserted picture stretched to its rectangle, rotatable.
class ImageAnnotation final : public PictureAnnotationValue<ImageAnnotation> {
public:
    ImageAnnotation(PointImage image, QRectF rect, double rotation = 0);

    PointImage image;

    void draw(QPainter& painter, const QRectF& bounds) const override;

    bool operator==(const ImageAnnotation& other) const;
};
