/*
 * Paints a ready-made pixelated or blurred picture over its rectangle. The pixels are not
 * recomputed when drawing or moving, so a moved mosaic still shows the content it was made from.
 */
#include "Editor/Annotations/MosaicAnnotation.h"

#include "Editor/Annotations/MosaicTool.h"
#include "Editor/Annotations/YUpSurface.h"

#include <QPainter>

MosaicAnnotation::MosaicAnnotation(
    QRectF rect, PointImage pixelatedImage, double blockSize, MosaicStyle style, double blurRadius)
    : rect(rect)
    , pixelatedImage(std::move(pixelatedImage))
    , blockSize(blockSize)
    , style(style)
    , blurRadius(MosaicTool::normalizedBlurRadius(blurRadius))
{
}

void MosaicAnnotation::draw(QPainter& painter, const QRectF&) const
{
    if (pixelatedImage.pixels.isNull()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Puts the origin at the rectangle's largest y, its upper edge on a surface whose y grows
    // upwards, so the image is drawn upright from (0, 0).
    YUpSurface::flipLocally(painter, QPointF(rect.left(), rect.top() + rect.height()));
    painter.drawImage(QRectF(0, 0, rect.width(), rect.height()), pixelatedImage.pixels);
    painter.restore();
}

AnnotationPtr MosaicAnnotation::translated(QPointF offset) const
{
    // The constructor normalises the blur radius again, which leaves a value already within 1...48
    // unchanged.
    return std::make_shared<MosaicAnnotation>(rect.translated(offset), pixelatedImage, blockSize, style, blurRadius);
}

bool MosaicAnnotation::operator==(const MosaicAnnotation& other) const
{
    return rect == other.rect && pixelatedImage.pixels == other.pixelatedImage.pixels
        && pixelatedImage.pointSize == other.pixelatedImage.pointSize && blockSize == other.blockSize
        && style == other.style && blurRadius == other.blurRadius;
}
