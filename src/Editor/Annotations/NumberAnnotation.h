#pragma once

#include "Editor/Annotations/Annotation.h"

#include <optional>

// The numbered step badge: a disc with a number in a contrasting colour and
// an optional pointer (straight, or curved through a control point) ending in
// an arrowhead. Every measure derives from u = size / 5.
class NumberAnnotation final : public AnnotationValue<NumberAnnotation> {
public:
    // The size is limited to 1...25.
    NumberAnnotation(QPointF center, std::optional<QPointF> tip, std::optional<QPointF> controlPoint, int number,
        QColor color, double size);

    QPointF center;
    std::optional<QPointF> tip;
    std::optional<QPointF> controlPoint;
    int number;
    QColor color;
    double size;

    double unit() const { return size / 5.0; }
    double discRadius() const { return 14.0 * unit(); }
    // A tip nearer than 20u is kept but neither drawn nor hit.
    bool hasPointer() const;

    // Black on light discs, white on dark ones.
    static QColor contrastingTextColor(const QColor& color);

    void draw(QPainter& painter, const QRectF& bounds) const override;
    bool containsPoint(QPointF point) const override;
    AnnotationPtr translated(QPointF offset) const override;
    QRectF boundingRect() const override;

    AnnotationPtr withColor(const QColor& color) const override;
    AnnotationPtr withLineWidth(double lineWidth) const override;

    bool operator==(const NumberAnnotation&) const = default;

private:
    QPainterPath pointerPath() const;
};
