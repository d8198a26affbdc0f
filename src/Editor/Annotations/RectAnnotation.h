#pragma once

#include "Editor/Annotations/ShapeAnnotationValue.h"

// The box mark: an outline in one of three stroke styles, optionally filled
// opaque or translucent, rotatable about the centre of its rect.
class RectAnnotation final : public ShapeAnnotationValue<RectAnnotation> {
public:
    using ShapeAnnotationValue::ShapeAnnotationValue;

    void draw(QPainter& painter, const QRectF& bounds) const override;
    // Square corners for the standard stroke, rounded ones for the others.
    QPainterPath outlinePath() const;

    bool operator==(const RectAnnotation&) const = default;
};
