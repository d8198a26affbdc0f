#pragma once

#include "Editor/Annotations/Annotation.h"
#include "Editor/Annotations/RoughShapeStyle.h"

#include <QPainterPath>

#include <algorithm>

// Base of the outlined shapes drawn in a rect (box, oval): the shared fields,
// rotation about the centre of rect, the hit test and the edits. A type adds
// draw() and outlinePath(), the unrotated outline the hit test uses.
template <typename Derived> class ShapeAnnotationValue : public AnnotationValue<Derived> {
public:
    ShapeAnnotationValue(QRectF rect, QColor color, double lineWidth, ShapeFillMode fillMode,
        ShapeStrokeStyle strokeStyle, RoughShapeStyle roughStyle, double rotation = 0)
        : rect(rect)
        , color(color)
        , lineWidth(lineWidth)
        , fillMode(fillMode)
        , strokeStyle(strokeStyle)
        , roughStyle(roughStyle)
        , angle(rotation)
    {
    }

    QRectF rect;
    QColor color;
    double lineWidth;
    ShapeFillMode fillMode;
    ShapeStrokeStyle strokeStyle;
    RoughShapeStyle roughStyle;
    double angle; // radians about the centre of rect

    // A filled shape is hit anywhere inside; an unfilled one only near its outline.
    bool containsPoint(QPointF point) const override
    {
        const QPointF p = angle == 0 ? point : unrotatePoint(point, rect.center(), angle);
        QPainterPath test = this->self().outlinePath();
        test.setFillRule(Qt::WindingFill);
        if (fillMode != ShapeFillMode::none && test.contains(p)) {
            return true;
        }
        return strokedPathContains(test, std::max(lineWidth + 4, 8.0), p);
    }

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

    AnnotationPtr withColor(const QColor& newColor) const override
    {
        return this->copyWith([&newColor](Derived& a) { a.color = newColor; });
    }

    AnnotationPtr withLineWidth(double newWidth) const override
    {
        return this->copyWith([newWidth](Derived& a) {
            a.lineWidth = newWidth;
            a.roughStyle = a.roughStyle.tuned(a.rect, newWidth);
        });
    }

    AnnotationPtr withShapeFillMode(ShapeFillMode mode) const override
    {
        return this->copyWith([mode](Derived& a) { a.fillMode = mode; });
    }

    AnnotationPtr withShapeStrokeStyle(ShapeStrokeStyle style) const override
    {
        return this->copyWith([style](Derived& a) { a.strokeStyle = style; });
    }

    bool operator==(const ShapeAnnotationValue&) const = default;
};
