/*
 * Computes the rectangles of an image pin: where its opaque body lies, where the toolbar sits on
 * it and how its frame moves on resizing. normalizedContentRect yields a unit rectangle
 * independent of the pin's size, which contentRect scales into a concrete frame. Pixel rows count
 * downwards while the results are y-up, so the vertical axis is flipped once, when the unit
 * rectangle is built.
 */
#include "Pins/PinImageLayout.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace PinImageLayout {

QRectF normalizedContentRect(const QImage& image)
{
    const QRectF unit(0, 0, 1, 1);
    if (image.isNull() || !image.hasAlphaChannel()) {
        return unit;
    }
    const int m = std::max(image.width(), image.height());
    if (m <= 0) {
        return unit;
    }
    // Never enlarges: 4096 x 2048 gives a scale of 0.25 and a copy of 1024 x 512, while 800 x 600
    // keeps its size. The lower bound of 1 keeps a very thin image from losing a side.
    const double s = std::min(1024.0 / m, 1.0);
    const int w = std::max(1, int(std::round(image.width() * s)));
    const int h = std::max(1, int(std::round(image.height() * s)));
    QImage small(w, h, QImage::Format_RGBA8888_Premultiplied);
    if (small.isNull()) {
        return unit;
    }
    // A new QImage holds uninitialised memory, and the image is blended over it, so it must be
    // cleared first.
    small.fill(Qt::transparent);
    {
        QPainter painter(&small);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, w != image.width() || h != image.height());
        painter.drawImage(QRectF(0, 0, w, h), image);
    }
    std::vector<int> columns(std::size_t(w), 0);
    std::vector<int> rows(std::size_t(h), 0);
    for (int y = 0; y < h; ++y) {
        const uchar* line = small.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            // Four bytes per pixel in R, G, B, A order, which puts alpha at offset 3.
            if (line[4 * x + 3] >= 250) {
                ++columns[std::size_t(x)];
                ++rows[std::size_t(y)];
            }
        }
    }
    // Half, rounded up: a copy 5 pixels high needs 3 opaque pixels in a column. Stray opaque
    // pixels and soft shadows thus do not widen the box.
    const int columnNeed = std::max(1, (h + 1) / 2);
    const int rowNeed = std::max(1, (w + 1) / 2);
    int left = -1;
    int right = -1;
    for (int x = 0; x < w; ++x) {
        if (columns[std::size_t(x)] >= columnNeed) {
            if (left < 0) {
                left = x;
            }
            // One past the last solid column, so right - left is the width; gaps between solid
            // columns stay inside the box.
            right = x + 1;
        }
    }
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < h; ++y) {
        if (rows[std::size_t(y)] >= rowNeed) {
            if (top < 0) {
                top = y;
            }
            bottom = y + 1;
        }
    }
    if (left < 0 || top < 0) {
        return unit;
    }
    // With h = 100, top = 10 and bottom = 70, y is 0.3 and the height 0.6: the 30 rows below the
    // body become the offset from the bottom.
    return QRectF(double(left) / w, double(h - bottom) / h, double(right - left) / w, double(bottom - top) / h);
}

QRectF contentRect(const QRectF& r, const QRectF& n)
{
    const QRectF clipped = n.normalized().intersected(QRectF(0, 0, 1, 1));
    if (clipped.isNull() || clipped.width() <= 0 || clipped.height() <= 0) {
        return r;
    }
    return QRectF(r.x() + r.width() * clipped.x(), r.y() + r.height() * clipped.y(), r.width() * clipped.width(),
        r.height() * clipped.height());
}

QRectF toolbarFrame(const QRectF& r, QSizeF preferredSize, double inset)
{
    const double width = std::min(r.width(), preferredSize.width());
    const double height = std::min(r.height(), preferredSize.height());
    double x = r.x();
    // The inset needs room on both sides: at a width of 100, a toolbar of 90 and an inset of 8
    // need 106, so it stays flush with the left edge.
    if (r.width() >= 2 * inset + width) {
        x += inset;
    }
    double y = r.y() + r.height() - height;
    if (2 * inset + height <= r.height()) {
        y -= inset;
    }
    y = std::max(y, r.y());
    return QRectF(x, y, width, height);
}

QRectF resizedFrame(const QRectF& frame, QSizeF size, std::optional<QPointF> focus)
{
    const double w = size.width();
    const double h = size.height();
    if (!focus) {
        return QRectF(frame.x(), frame.y() + frame.height() - h, w, h);
    }
    const double fx = std::clamp(focus->x(), 0.0, 1.0);
    const double fy = std::clamp(focus->y(), 0.0, 1.0);
    // For x = 100, width 200 and fx = 0.5, a new width of 100 gives x = 150, and the centre stays
    // at 200.
    return QRectF(frame.x() + frame.width() * fx - fx * w, frame.y() + frame.height() * fy - fy * h, w, h);
}

} // namespace PinImageLayout
