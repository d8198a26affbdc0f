#pragma once

#include "Editor/Annotations/ShapeAnnotationValue.h"

// The oval mark: an outline in one of three stroke styles, optionally filled
// opaque or translucent, rotatable about the centre of its rect.
class EllipseAnnotation final : public ShapeAnnotationValue<EllipseAnnotation> {
public:
    using ShapeAnnotationValue::ShapeAnnotationValue;

    void draw(QPainter& painter, const QRectF& bounds) const override;
    QPainterPath outlinePath() const;

    bool operator==(const EllipseAnnotation&) const = default;
};
