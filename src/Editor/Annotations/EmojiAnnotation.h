#pragma once

#include "Editor/Annotations/Annotation.h"

#include <QString>

// One emoji stamped into a rectangle, scaled to fill it, rotatable.
class EmojiAnnotation final : public AnnotationValue<EmojiAnnotation> {
public:
    EmojiAnnotation(QString emoji, QRectF rect, double rotation = 0);

    QString emoji;
    QRectF rect;
    double angle; // radians about the centre of rect

    void draw(QPainter& painter, const QRectF& bounds) const override;
    // The rectangle grown by 8, not the glyph's opaque pixels.
    bool containsPoint(QPointF point) const override;
    AnnotationPtr translated(QPointF offset) const override;
    QRectF boundingRect() const override { return rect; }
    double rotation() const override { return angle; }
    bool supportsRotation() const override { return true; }
    AnnotationPtr withRotation(double rotation) const override;

    bool operator==(const EmojiAnnotation&) const = default;
};
