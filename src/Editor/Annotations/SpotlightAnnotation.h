#pragma once

#include "Editor/Annotations/Annotation.h"

#include <QList>

// A rectangle kept bright while the rest of the surface is dimmed.
class SpotlightAnnotation final : public AnnotationValue<SpotlightAnnotation> {
public:
    explicit SpotlightAnnotation(QRectF rect);

    QRectF rect;

    // Dims bounds once, except the given rectangles (clipped to bounds, with
    // corners of at most 6). Pass every spotlight of a picture in one call:
    // drawing them one by one would stack the dimming.
    static void drawDimmingOverlay(
        const QList<QRectF>& highlightRects, QPainter& painter, const QRectF& bounds, double dimmingAlpha);

    void draw(QPainter& painter, const QRectF& bounds) const override;
    bool containsPoint(QPointF point) const override { return rect.contains(point); }
    AnnotationPtr translated(QPointF offset) const override;
    QRectF boundingRect() const override { return rect; }

    bool operator==(const SpotlightAnnotation&) const = default;
};
