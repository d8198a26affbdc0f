/*
 * Draws the emoji by stretching its cached picture into the rectangle, so repeated draws share one
 * rendering per string.
 */
#include "Editor/Annotations/EmojiAnnotation.h"

#include "Editor/Annotations/EmojiGlyphRenderer.h"

EmojiAnnotation::EmojiAnnotation(QString emoji, QRectF rect, double rotation)
    : PictureAnnotationValue(rect, rotation)
    , emoji(std::move(emoji))
{
}

void EmojiAnnotation::draw(QPainter& painter, const QRectF&) const
{
    drawPictureInRect(painter, EmojiGlyphRenderer::image(emoji).pixels, rect);
}
