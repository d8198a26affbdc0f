#pragma once

#include "Editor/Annotations/Annotation.h"
#include "Editor/Annotations/YUpSurface.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <initializer_list>

// Renders annotations the way the canvas does (y-up surface, rotation
// applied) on a plain base and reads pixels back at surface points.
namespace AnnotationRendering {

// The ink and the base most cases draw with.
inline const QColor red(255, 0, 0);
inline const QColor white(255, 255, 255);

inline QImage render(
    std::initializer_list<const Annotation*> annotations, int width = 200, int height = 200, QColor base = Qt::white)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(base);
    QPainter painter;
    if (YUpSurface::begin(painter, image)) {
        for (const Annotation* a : annotations) {
            a->drawApplyingTransforms(painter, QRectF(0, 0, width, height));
        }
        painter.end();
    }
    return image;
}

inline QImage render(const Annotation& annotation, int width = 200, int height = 200)
{
    return render({ &annotation }, width, height);
}

// The pixel covering a surface point (y-up).
inline QColor at(const QImage& image, QPointF surfacePoint)
{
    const QPointF device = YUpSurface::devicePoint(surfacePoint, image.height());
    return image.pixelColor(static_cast<int>(std::floor(device.x())), static_cast<int>(std::floor(device.y())));
}

inline bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace AnnotationRendering
