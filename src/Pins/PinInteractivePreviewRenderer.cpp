/*
 * Makes a reduced copy of a large bitmap away from the calling thread. makePreview asks
 * previewSize whether a reduction is needed; if not, it completes at once with the original,
 * otherwise it queues the drawing and posts the result through the delivery bound to the context.
 * Callers must therefore cope with a completion that runs before makePreview returns as well as
 * one that comes later.
 */
#include "Pins/PinInteractivePreviewRenderer.h"

#include "Platform/MainThread.h"
#include "Platform/SerialQueue.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace PinInteractivePreviewRenderer {

namespace {

SerialQueue& queue()
{
    // One queue for the whole program, alive until the process ends.
    static SerialQueue* instance = new SerialQueue(QStringLiteral("vistel.pin.interactive-preview"));
    return *instance;
}

bool isWideRange(QImage::Format format)
{
    switch (format) {
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBX32FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        return true;
    default:
        return false;
    }
}

} // namespace

QSize previewSize(QSize bitmapSize)
{
    const int m = std::max(bitmapSize.width(), bitmapSize.height());
    if (m <= largestSide) {
        return bitmapSize;
    }
    // 2560 x 1440 gives a scale of 0.5 and 1280 x 720; the short side of a very long strip is held
    // at 1.
    const double s = double(largestSide) / m;
    return QSize(
        std::max(1, int(std::round(bitmapSize.width() * s))), std::max(1, int(std::round(bitmapSize.height() * s))));
}

QColorSpace previewColorSpace(const QImage& bitmap)
{
    const QColorSpace space = bitmap.colorSpace();
    if (!space.isValid() || bitmap.isGrayscale()) {
        return {};
    }
    if (!isWideRange(bitmap.format())) {
        return space;
    }
    // The preview has 8 bits per channel, so floating-point content gets an ordinary display
    // space; P3 primaries are kept to preserve the wider gamut.
    if (space.primaries() == QColorSpace::Primaries::DciP3D65) {
        return QColorSpace(QColorSpace::DisplayP3);
    }
    return QColorSpace(QColorSpace::SRgb);
}

void makePreview(const QImage& bitmap, QObject* context, std::function<void(std::optional<QImage>)> completion)
{
    const QSize size = previewSize(bitmap.size());
    if (size == bitmap.size()) {
        completion(bitmap);
        return;
    }
    const MainThread::Delivery delivery(context);
    // The bitmap is captured by value, so the queued work does not depend on the caller's image
    // staying alive.
    queue().async([bitmap, size, delivery, completion = std::move(completion)] {
        QImage preview(size, QImage::Format_ARGB32_Premultiplied);
        std::optional<QImage> result;
        // A failed allocation leaves result empty, and completion is still posted, so the caller
        // hears of the failure.
        if (!preview.isNull()) {
            preview.fill(Qt::transparent);
            preview.setColorSpace(previewColorSpace(bitmap));
            QPainter painter(&preview);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawImage(QRectF(0, 0, size.width(), size.height()), bitmap);
            // Painting has to end before the image is moved, since an active painter still refers
            // to it.
            painter.end();
            result = std::move(preview);
        }
        delivery.post([completion, result] { completion(result); });
    });
}

} // namespace PinInteractivePreviewRenderer
