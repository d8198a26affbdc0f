#pragma once

#include "Editor/Annotations/Annotation.h"

#include <QPainterPath>

#include <algorithm>
#include <utility>

// Base of the freehand strokes (pen, highlighter): the path and its fields,
// rotation about the centre of the bounding rect, the hit test and the edits.
// A type adds draw() and strokeWidth(), the width the stroke is drawn with.
template <typename Derived> class StrokeAnnotationValue : public AnnotationValue<Derived> {
public:
    StrokeAnnotationValue(QPainterPath path, QColor color, double lineWidth, double rotation = 0)
        : path(std::move(path))
        , color(color)
        , lineWidth(lineWidth)
        , angle(rotation)
    {
    }

    QPainterPath path;
    QColor color;
    double lineWidth;
    double angle; // radians about the centre of boundingRect()

    bool containsPoint(QPointF point) const override
    {
        return strokedPathContains(path, std::max(this->self().strokeWidth() + 4, 8.0), this->unrotate(point));
    }

    AnnotationPtr translated(QPointF offset) const override
    {
        return this->copyWith([offset](Derived& a) { a.path = a.path.translated(offset); });
    }

    // The path grown by half the drawn width.
    QRectF boundingRect() const override
    {
        const double grow = this->self().strokeWidth() / 2;
        return path.boundingRect().adjusted(-grow, -grow, grow, grow);
    }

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
        return this->copyWith([newWidth](Derived& a) { a.lineWidth = newWidth; });
    }

    bool operator==(const StrokeAnnotationValue&) const = default;
};

// Strokes `path` with round caps and joins and no fill.
void drawRoundStroke(QPainter& painter, const QPainterPath& path, const QColor& color, double width);
