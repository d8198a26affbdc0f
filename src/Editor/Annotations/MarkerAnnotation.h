#pragma once

#include "Editor/Annotations/StrokeAnnotationValue.h"

// A highlighter stroke: six times as wide as lineWidth, in the colour made
// opaque and laid down at 35 % opacity as a whole, so the capture shows through
// and a stroke crossing itself is no darker there.
class MarkerAnnotation final : public StrokeAnnotationValue<MarkerAnnotation> {
public:
    using StrokeAnnotationValue::StrokeAnnotationValue;

    // The width the stroke is drawn with.
    double strokeWidth() const;

    void draw(QPainter& painter, const QRectF& bounds) const override;

    bool operator==(const MarkerAnnotation&) const = default;
};
