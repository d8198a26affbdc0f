#include "Editor/Annotations/ImageAnnotation.h"

#include "Editor/Annotations/YUpSurface.h"

#include <QPainter>

namespace {
constexpr double hitMargin = 8;
}

void drawPictureInRect(QPainter& painter, const QImage& picture, const QRectF& rect)
{
    if (picture.isNull()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    YUpSurface::flipLocally(painter, QPointF(rect.left(), rect.top() + rect.height()));
    painter.drawImage(QRectF(0, 0, rect.width(), rect.height()), picture);
    painter.restore();
}

bool pictureRectContains(const QRectF& rect, double rotation, QPointF point)
{
    const QPointF p = rotation == 0 ? point : unrotatePoint(point, rect.center(), rotation);
    return rect.adjusted(-hitMargin, -hitMargin, hitMargin, hitMargin).contains(p);
}

ImageAnnotation::ImageAnnotation(PointImage image, QRectF rect, double rotation)
    : image(std::move(image))
    , rect(rect)
    , angle(rotation)
{
}

void ImageAnnotation::draw(QPainter& painter, const QRectF&) const
{
    drawPictureInRect(painter, image.pixels, rect);
}

bool ImageAnnotation::containsPoint(QPointF point) const
{
    return pictureRectContains(rect, angle, point);
}

AnnotationPtr ImageAnnotation::translated(QPointF offset) const
{
    return std::make_shared<ImageAnnotation>(image, rect.translated(offset), angle);
}

AnnotationPtr ImageAnnotation::withRotation(double rotation) const
{
    return copyWith([rotation](ImageAnnotation& a) { a.angle = rotation; });
}

bool ImageAnnotation::operator==(const ImageAnnotation& other) const
{
    return image.pixels == other.image.pixels && image.pointSize == other.image.pointSize && rect == other.rect
        && angle == other.angle;
}
