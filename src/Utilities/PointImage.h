#pragma once

#include <QImage>
#include <QSizeF>

// An image with a point size: the pixels and the size in points they cover.
// A 2880x1800 px capture of a display at scale 2 has a point size of
// 1440x900. The point size is independent of QImage's device pixel ratio.
struct PointImage {
    QImage pixels;
    QSizeF pointSize;

    PointImage() = default;
    PointImage(QImage image, QSizeF size)
        : pixels(std::move(image))
        , pointSize(size)
    {
    }

    // One point per pixel unless a scale is given.
    static PointImage fromPixels(QImage image, double scale = 1.0)
    {
        const QSizeF size(image.width() / scale, image.height() / scale);
        return PointImage(std::move(image), size);
    }

    bool isNull() const { return pixels.isNull() || pointSize.isEmpty(); }
    QSize pixelSize() const { return pixels.size(); }
    // Pixels per point along x (the scale of a capture).
    double scale() const { return pointSize.width() > 0 ? pixels.width() / pointSize.width() : 1.0; }
};
