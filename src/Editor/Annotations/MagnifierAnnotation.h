#pragma once

#include "Editor/Annotations/Annotation.h"
#include "Utilities/PointImage.h"

#include <optional>

// A round lens showing an enlarged spot of the capture: the spot under its
// centre, or a detached source marked by a ring and joined by a connector.
class MagnifierAnnotation final : public AnnotationValue<MagnifierAnnotation> {
public:
    MagnifierAnnotation(QPointF center, double radius, QColor color, double lineWidth, double zoom,
        PointImage sourceImage, std::optional<QPointF> sourceCenter = std::nullopt);

    QPointF center;
    double radius;
    QColor color;
    double lineWidth;
    double zoom; // below 1 counts as 1
    PointImage sourceImage;
    // Where sourceImage lies on the surface; the whole surface when absent.
    std::optional<QRectF> sourceArea;
    std::optional<QPointF> sourceCenter;

    // Keeps only the pixels the lens samples (with a margin for smoothing),
    // so that a lens drawn as it is does not hold the whole capture alive.
    // bounds is the surface the whole source image covers.
    void keepOnlySampledPixels(const QRectF& bounds);

    struct DetachedSource {
        QPointF source;
        QPointF start; // on the lens rim
        QPointF end; // on the ring
        double indicatorRadius;
    };
    // 0.14 of the radius, limited to 12...24.
    double indicatorRadius() const;
    std::optional<DetachedSource> detachedSourceGeometry() const;

    void draw(QPainter& painter, const QRectF& bounds) const override;
    bool containsPoint(QPointF point) const override;
    AnnotationPtr translated(QPointF offset) const override;
    QRectF boundingRect() const override;

    AnnotationPtr withColor(const QColor& color) const override;
    AnnotationPtr withLineWidth(double lineWidth) const override;

    bool operator==(const MagnifierAnnotation& other) const;
};
