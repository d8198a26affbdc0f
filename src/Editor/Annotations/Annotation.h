#pragma once

#include "Utilities/ShapeFillMode.h"
#include "Utilities/ShapeStrokeStyle.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <memory>

class QPainter;
class QPainterPath;
class Annotation;

// Annotations are immutable; lists hold them behind shared pointers and edits
// hand back new values.
using AnnotationPtr = std::shared_ptr<const Annotation>;

// One mark on a capture. Geometry is in the drawing surface's points with y
// growing upward; angles are radians, a positive angle turns +x toward +y.
// The painter handed to draw() already maps that y-up space onto its device
// (see YUpSurface).
class Annotation {
public:
    virtual ~Annotation() = default;

    // Paints the annotation without its rotation. `bounds` is the whole
    // surface; only types that paint beyond their own geometry look at it.
    virtual void draw(QPainter& painter, const QRectF& bounds) const = 0;
    // Hit test with the type's own tolerance.
    virtual bool containsPoint(QPointF point) const = 0;
    virtual AnnotationPtr translated(QPointF offset) const = 0;
    // The unrotated frame that selection follows; rotation pivots about its centre.
    virtual QRectF boundingRect() const = 0;
    virtual double rotation() const = 0;
    virtual bool supportsRotation() const = 0;

    // Edits. One that does not apply to a type returns an unchanged copy, so
    // a mixed selection can be edited without asking what each member is.
    virtual AnnotationPtr withRotation(double rotation) const = 0;
    virtual AnnotationPtr withColor(const QColor& color) const = 0;
    virtual AnnotationPtr withLineWidth(double lineWidth) const = 0;
    virtual AnnotationPtr withFontSize(double fontSize) const = 0;
    virtual AnnotationPtr withShapeFillMode(ShapeFillMode mode) const = 0;
    virtual AnnotationPtr withShapeStrokeStyle(ShapeStrokeStyle style) const = 0;

    // Same type and same stored fields.
    virtual bool isEqual(const Annotation& other) const = 0;

    // Draws with the rotation applied about the centre of boundingRect().
    void drawApplyingTransforms(QPainter& painter, const QRectF& bounds) const;
    // Maps a surface point into the annotation's unrotated frame.
    QPointF unrotate(QPointF point) const;
};

inline bool operator==(const Annotation& a, const Annotation& b)
{
    return a.isEqual(b);
}

// A point turned by -angle about centre: the inverse of drawing with `angle`.
QPointF unrotatePoint(QPointF point, QPointF centre, double angle);

// Euclidean distance from p to the segment a-b (to a when a == b).
double distanceFrom(QPointF p, QPointF segmentStart, QPointF segmentEnd);

// Whether `point` lies inside `path` stroked with `width`, round caps and
// joins and miter limit 10: the tolerance band of outline hit tests.
bool strokedPathContains(const QPainterPath& path, double width, QPointF point);

// Base for the value types: unchanged copies for the edits a type does not
// override, no rotation unless a type says so, and equality through the
// type's own operator==.
template <typename Derived> class AnnotationValue : public Annotation {
public:
    double rotation() const override { return 0; }
    bool supportsRotation() const override { return false; }

    AnnotationPtr withRotation(double) const override { return copy(); }
    AnnotationPtr withColor(const QColor&) const override { return copy(); }
    AnnotationPtr withLineWidth(double) const override { return copy(); }
    AnnotationPtr withFontSize(double) const override { return copy(); }
    AnnotationPtr withShapeFillMode(ShapeFillMode) const override { return copy(); }
    AnnotationPtr withShapeStrokeStyle(ShapeStrokeStyle) const override { return copy(); }

    bool isEqual(const Annotation& other) const override
    {
        const auto* same = dynamic_cast<const Derived*>(&other);
        return same != nullptr && self() == *same;
    }

    // The base part of a type's defaulted operator==: no fields of its own.
    bool operator==(const AnnotationValue&) const { return true; }

protected:
    const Derived& self() const { return static_cast<const Derived&>(*this); }

    AnnotationPtr copy() const { return std::make_shared<Derived>(self()); }

    // A copy with `change` applied to it.
    template <typename Change> AnnotationPtr copyWith(Change&& change) const
    {
        auto edited = std::make_shared<Derived>(self());
        change(*edited);
        return edited;
    }
};
