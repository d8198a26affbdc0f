#pragma once

#include "Editor/Annotations/Annotation.h"
#include "Utilities/MosaicStyle.h"
#include "Utilities/PointImage.h"

// A rectangle of the capture hidden under a pixelated or blurred copy of it.
// The copy is made once (MosaicTool) and moves along with the annotation.
class MosaicAnnotation final : public AnnotationValue<MosaicAnnotation> {
public:
    // The blur radius is normalised: 12 when not finite, else 1...48.
    MosaicAnnotation(QRectF rect, PointImage pixelatedImage, double blockSize, MosaicStyle style, double blurRadius);

    QRectF rect;
    PointImage pixelatedImage;
    double blockSize;
    MosaicStyle style;
    double blurRadius;

    void draw(QPainter& painter, const QRectF& bounds) const override;
    bool containsPoint(QPointF point) const override { return rect.contains(point); }
    AnnotationPtr translated(QPointF offset) const override;
    QRectF boundingRect() const override { return rect; }

    bool operator==(const MosaicAnnotation& other) const;
};
