#pragma once

#include "Editor/Annotations/Annotation.h"
#include "Utilities/PointImage.h"

// An inserted picture stretched to its rectangle, rotatable.
class ImageAnnotation final : public AnnotationValue<ImageAnnotation> {
public:
    ImageAnnotation(PointImage image, QRectF rect, double rotation = 0);

    PointImage image;
    QRectF rect;
    double angle; // radians about the centre of rect

    void draw(QPainter& painter, const QRectF& bounds) const override;
    // The rectangle grown by 8, transparent parts of the picture included.
    bool containsPoint(QPointF point) const override;
    AnnotationPtr translated(QPointF offset) const override;
    QRectF boundingRect() const override { return rect; }
    double rotation() const override { return angle; }
    bool supportsRotation() const override { return true; }
    AnnotationPtr withRotation(double rotation) const override;

    bool operator==(const ImageAnnotation& other) const;
};

// Draws a picture upright and stretched into a rect of a y-up painter.
void drawPictureInRect(QPainter& painter, const QImage& picture, const QRectF& rect);
// Whether the rect grown by 8 holds the point turned back by the rotation.
bool pictureRectContains(const QRectF& rect, double rotation, QPointF point);
