#include "Editor/Annotations/EmojiAnnotation.h"

#include "Editor/Annotations/EmojiGlyphRenderer.h"
#include "Editor/Annotations/ImageAnnotation.h"

EmojiAnnotation::EmojiAnnotation(QString emoji, QRectF rect, double rotation)
    : emoji(std::move(emoji))
    , rect(rect)
    , angle(rotation)
{
}

void EmojiAnnotation::draw(QPainter& painter, const QRectF&) const
{
    drawPictureInRect(painter, EmojiGlyphRenderer::image(emoji).pixels, rect);
}

bool EmojiAnnotation::containsPoint(QPointF point) const
{
    return pictureRectContains(rect, angle, point);
}

AnnotationPtr EmojiAnnotation::translated(QPointF offset) const
{
    return std::make_shared<EmojiAnnotation>(emoji, rect.translated(offset), angle);
}

AnnotationPtr EmojiAnnotation::withRotation(double rotation) const
{
    return copyWith([rotation](EmojiAnnotation& a) { a.angle = rotation; });
}
