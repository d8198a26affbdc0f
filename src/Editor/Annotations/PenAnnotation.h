#pragma once

#include "Editor/Annotations/StrokeAnnotationValue.h"

// A freehand stroke in full colour. The path is the stroke's centre line, built
// with ShapeDrawing::smoothedPath from the pointer samples of one drag.
class PenAnnotation final : public StrokeAnnotationValue<PenAnnotation> {
public:
    using StrokeAnnotationValue::StrokeAnnotationValue;

    // The width the stroke is drawn with.
    double strokeWidth() const;

    void draw(QPainter& painter, const QRectF& bounds) const override;

    bool operator==(const PenAnnotation&) const = default;
};
