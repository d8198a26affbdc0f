#pragma once

#include "Editor/Annotations/Annotation.h"

class QImage;

// Draws a picture upright and stretched into a rect of a y-up painter.
void drawPictureInRect(QPainter& painter, const QImage& picture, const QRectF& rect);
// Whether the rect grown by 8 holds the point turned back by the rotation.
bool pictureRectContains(const QRectF& rect, double rotation, QPointF point);

// Base of the marks that show a picture stretched to a rect (emoji, inserted
// image): the rect, rotation about its centre, the hit test and the edits.
template <typename Derived> class PictureAnnotationValue : public AnnotationValue<Derived> {
public:
    PictureAnnotationValue(QRectF rect, double rotation)
        : rect(rect)
        , angle(rotation)
    {
    }

    QRectF rect;
    double angle; // radians about the centre of rect

    // The rectangle grown by 8, transparent parts of the picture included.
    bool containsPoint(QPointF point) const override { return pictureRectContains(rect, angle, point); }

    AnnotationPtr translated(QPointF offset) const override
    {
        return this->copyWith([offset](Derived& a) { a.rect.translate(offset); });
    }

    QRectF boundingRect() const override { return rect; }
    double rotation() const override { return angle; }
    bool supportsRotation() const override { return true; }

    AnnotationPtr withRotation(double rotation) const override
    {
        return this->copyWith([rotation](Derived& a) { a.angle = rotation; });
    }

    bool operator==(const PictureAnnotationValue&) const = default;
};
