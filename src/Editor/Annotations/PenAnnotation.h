#pragma once

#include "Editor/Annotations/Annotation.h"

#include <QPainterPath>

// A freehand stroke in full colour. The path is the stroke's centre line, built
// with ShapeDrawing::smoothedPath from the pointer samples of one drag.
class PenAnnotation final : public AnnotationValue<PenAnnotation> {
public:
    PenAnnotation(QPainterPath path, QColor color, double lineWidth, double rotation = 0);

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

    bool operator==(const PenAnnotation&) const = default;
};
