#pragma once

#include "Editor/Annotations/PictureAnnotationValue.h"

#include <QString>

// One emoji stamped into a rectangle, scaled to fill it, rotatable. The hit
// test looks at the rectangle, not the glyph's opaque pixels.
class EmojiAnnotation final : public PictureAnnotationValue<EmojiAnnotation> {
public:
    EmojiAnnotation(QString emoji, QRectF rect, double rotation = 0);

    QString emoji;

    void draw(QPainter& painter, const QRectF& bounds) const override;

    bool operator==(const EmojiAnnotation&) const = default;
};
