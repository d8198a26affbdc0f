#pragma once

#include "Editor/Annotations/Annotation.h"

// A plain straight segment. It stores no rotation: turning it turns its ends.
class LineAnnotation final : public AnnotationValue<LineAnnotation> {
public:
    LineAnnotation(QPointF startPoint, QPointF endPoint, QColor color, double lineWidth);

    QPointF startPoint;
    QPointF endPoint;
    QColor color;
    double lineWidth;

    void draw(QPainter& painter, const QRectF& bounds) const override;
    bool containsPoint(QPointF point) const override;
    AnnotationPtr translated(QPointF offset) const override;
    QRectF boundingRect() const override;
    bool supportsRotation() const override { return true; }

    // Both ends turned by the angle about their midpoint.
    AnnotationPtr withRotation(double rotation) const override;
    AnnotationPtr withColor(const QColor& color) const override;
    AnnotationPtr withLineWidth(double lineWidth) const override;

    bool operator==(const LineAnnotation&) const = default;
};
