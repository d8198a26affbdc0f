#pragma once

#include "Editor/Annotations/Annotation.h"

#include <QPainterPath>

// A highlighter stroke: six times as wide as lineWidth, in the colour made
// opaque and laid down at 35 % opacity as a whole, so the capture shows through
// and a stroke crossing itself is no darker there.
class MarkerAnnotation final : public AnnotationValue<MarkerAnnotation> {
public:
    MarkerAnnotation(QPainterPath path, QColor color, double lineWidth, double rotation = 0);

    QPainterPath path;
    QColor color;
    double lineWidth;
    double angle; // radians about the centre of boundingRect()

    // The width the stroke is drawn with.
    double strokeWidth() const;

    void draw(QPainter& painter, const QRectF& bounds) const override;
    bool containsPoint(QPointF point) const override;
    AnnotationPtr translated(QPointF offset) const override;
    QRectF boundingRect() const override;
    double rotation() const override { return angle; }
    bool supportsRotation() const override { return true; }

    AnnotationPtr withRotation(double rotation) const override;
    AnnotationPtr withColor(const QColor& color) const override;
    AnnotationPtr withLineWidth(double lineWidth) const override;

    bool operator==(const MarkerAnnotation&) const = default;
};
