#pragma once

#include "Editor/Annotations/Annotation.h"
#include "Editor/Annotations/RoughShapeStyle.h"

// The box mark: an outline in one of three stroke styles, optionally filled
// opaque or translucent, rotatable about the centre of its rect.
class RectAnnotation final : public AnnotationValue<RectAnnotation> {
public:
    RectAnnotation(QRectF rect, QColor color, double lineWidth, ShapeFillMode fillMode, ShapeStrokeStyle strokeStyle,
                   RoughShapeStyle roughStyle, double rotation = 0);

    QRectF rect;
    QColor color;
    double lineWidth;
    ShapeFillMode fillMode;
    ShapeStrokeStyle strokeStyle;
    RoughShapeStyle roughStyle;
    double angle; // radians about the centre of rect

    void draw(QPainter& painter, const QRectF& bounds) const override;
    bool containsPoint(QPointF point) const override;
    AnnotationPtr translated(QPointF offset) const override;
    QRectF boundingRect() const override { return rect; }
    double rotation() const override { return angle; }
    bool supportsRotation() const override { return true; }

    AnnotationPtr withRotation(double rotation) const override;
    AnnotationPtr withColor(const QColor& color) const override;
    AnnotationPtr withLineWidth(double lineWidth) const override;
    AnnotationPtr withShapeFillMode(ShapeFillMode mode) const override;
    AnnotationPtr withShapeStrokeStyle(ShapeStrokeStyle style) const override;

    bool operator==(const RectAnnotation&) const = default;
};
