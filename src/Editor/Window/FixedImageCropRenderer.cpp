/*
 * Clips the wanted rectangle to the image, converts it from points to pixels and copies that part
 * into a new bitmap.
 */
#include "Editor/Window/FixedImageCropRenderer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace FixedImageCropRenderer {

std::optional<PointImage> crop(const PointImage& image, const QRectF& rect)
{
    const QRectF whole(QPointF(0, 0), image.pointSize);
    const QRectF r = rect.normalized().intersected(whole);
    if (r.isNull() || !(r.width() > 0) || !(r.height() > 0)) {
        return std::nullopt;
    }
    if (r == whole) {
        return image;
    }
    if (image.pixels.isNull()) {
        return std::nullopt;
    }
    // Pixels per point on each axis: 200 pixels over 100 points give 2.
    const double sx = image.pixels.width() / image.pointSize.width();
    const double sy = image.pixels.height() / image.pointSize.height();
    // A sliver still gets one pixel: 0.2 points at a scale of 2 is 0.4, which rounds to 0 and is
    // raised to 1.
    const int width = std::max(1, static_cast<int>(std::lround(r.width() * sx)));
    const int height = std::max(1, static_cast<int>(std::lround(r.height() * sy)));
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) {
        return std::nullopt;
    }
    out.fill(Qt::transparent);
    // The source rectangle in pixels, y flipped to the image's top-left origin.
    const QRectF source(r.x() * sx, (image.pointSize.height() - r.bottom()) * sy, r.width() * sx, r.height() * sy);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRectF(0, 0, width, height), image.pixels, source);
    // The painter has to let go of the bitmap before it is moved into the result.
    painter.end();
    return PointImage(std::move(out), r.size());
}

} // namespace FixedImageCropRenderer
