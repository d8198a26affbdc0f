#pragma once

#include "Editor/Annotations/Annotation.h"
#include "Utilities/ArrowStyle.h"

#include <QPainterPath>

#include <optional>

// An arrow from startPoint to its tip at endPoint: a filled tapered shape, or
// a round-capped spine with a triangular head (and a second head or a dot at
// the tail). An optional control point bends it into a quadratic curve. All
// sizes follow from the line width and shrink for arrows shorter than their head.
class ArrowAnnotation final : public AnnotationValue<ArrowAnnotation> {
public:
    ArrowAnnotation(QPointF startPoint, QPointF endPoint, QColor color, double lineWidth, ArrowStyle style,
        std::optional<QPointF> controlPoint = std::nullopt);

    QPointF startPoint;
    QPointF endPoint;
    QColor color;
    double lineWidth;
    ArrowStyle style;
    std::optional<QPointF> controlPoint;

    // Sizes of the tapered style.
    struct Geometry {
        QPointF direction; // unit, into the tip
        QPointF normal;
        double headLength = 0;
        double headWidth = 0; // full width across the head's base
        double neckHalfWidth = 0;
        double tailHalfWidth = 0;
        double notchDepth = 0;
        double length = 0; // from the curve's base point to the tip
        bool curved = false;
    };
    // Absent when the tip coincides with the base point.
    std::optional<Geometry> arrowGeometry() const;

    // Sizes of the stroked styles; absent for a zero-length chord or the tapered style.
    struct StrokedMetrics {
        double lineWidth = 0;
        double headLength = 0;
        double headWidth = 0;
        double dotRadius = 0;
    };
    std::optional<StrokedMetrics> strokedMetrics() const;
    // The spine's ends after the heads are cut off.
    std::pair<QPointF, QPointF> insetSpineEndpoints(const StrokedMetrics& metrics) const;

    void drawTapered(QPainter& painter) const;
    void drawStroked(QPainter& painter) const;

    void draw(QPainter& painter, const QRectF& bounds) const override;
    bool containsPoint(QPointF point) const override;
    AnnotationPtr translated(QPointF offset) const override;
    QRectF boundingRect() const override;

    AnnotationPtr withColor(const QColor& color) const override;
    AnnotationPtr withLineWidth(double lineWidth) const override;

    bool operator==(const ArrowAnnotation&) const = default;

private:
    // The control point the tapered shape bends with; none when it lies on the tip.
    std::optional<QPointF> taperedControlPoint() const;
    QPainterPath taperedHead(const Geometry& g, double grow) const;
    QPainterPath taperedShaft(const Geometry& g, double grow) const;
    QPainterPath strokedHead(QPointF tip, QPointF direction, const StrokedMetrics& metrics) const;
    QPainterPath spinePath(const StrokedMetrics& metrics) const;
    QPointF startDirection() const;
    QPointF endDirection() const;
};
