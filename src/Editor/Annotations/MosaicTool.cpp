#include "Editor/Annotations/MosaicTool.h"

#include "Capture/Effects/GaussianBlur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace MosaicTool {
namespace {

    // The pixel rectangle (y down) under a y-up point rectangle, grown to
    // whole pixels and kept inside the image.
    QRect pixelRect(const QRectF& r, double imageHeightPt, double kx, double ky, QSize pixels)
    {
        const int x0 = static_cast<int>(std::floor(r.left() * kx + 1e-6));
        const int x1 = static_cast<int>(std::ceil((r.left() + r.width()) * kx - 1e-6));
        const int y0 = static_cast<int>(std::floor((imageHeightPt - r.top() - r.height()) * ky + 1e-6));
        const int y1 = static_cast<int>(std::ceil((imageHeightPt - r.top()) * ky - 1e-6));
        return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)).intersected(QRect(QPoint(0, 0), pixels));
    }

    // Averages each block of the grid whose lines pass through the centre of
    // the image, over the pixels of the block that lie inside the image.
    void pixelate(QImage& image, int block)
    {
        const int w = image.width();
        const int h = image.height();
        const double cx = w / 2.0;
        const double cy = h / 2.0;
        auto blockOf = [block](int i, double c) {
            return static_cast<int>(std::floor((i + 0.5 - c) / block));
        };
        const int firstX = blockOf(0, cx);
        const int columns = blockOf(w - 1, cx) - firstX + 1;
        std::vector<int> columnOf(static_cast<size_t>(w));
        for (int x = 0; x < w; ++x) {
            columnOf[static_cast<size_t>(x)] = blockOf(x, cx) - firstX;
        }
        std::vector<std::uint32_t> sums(static_cast<size_t>(columns) * 5);
        int y = 0;
        while (y < h) {
            const int band = blockOf(y, cy);
            int yEnd = y;
            while (yEnd < h && blockOf(yEnd, cy) == band) {
                ++yEnd;
            }
            std::fill(sums.begin(), sums.end(), 0);
            for (int yy = y; yy < yEnd; ++yy) {
                const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(yy));
                for (int x = 0; x < w; ++x) {
                    std::uint32_t* s = &sums[static_cast<size_t>(columnOf[static_cast<size_t>(x)]) * 5];
                    const QRgb p = row[x];
                    s[0] += qAlpha(p);
                    s[1] += qRed(p);
                    s[2] += qGreen(p);
                    s[3] += qBlue(p);
                    s[4] += 1;
                }
            }
            std::vector<QRgb> colours(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                const std::uint32_t* s = &sums[static_cast<size_t>(c) * 5];
                const std::uint32_t n = std::max<std::uint32_t>(s[4], 1);
                colours[static_cast<size_t>(c)] = qRgba(static_cast<int>((s[1] + n / 2) / n),
                    static_cast<int>((s[2] + n / 2) / n), static_cast<int>((s[3] + n / 2) / n),
                    static_cast<int>((s[0] + n / 2) / n));
            }
            for (int yy = y; yy < yEnd; ++yy) {
                QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(yy));
                for (int x = 0; x < w; ++x) {
                    row[x] = colours[static_cast<size_t>(columnOf[static_cast<size_t>(x)])];
                }
            }
            y = yEnd;
        }
    }

} // namespace

double normalizedBlurRadius(double blurRadius)
{
    if (!std::isfinite(blurRadius)) {
        return 12;
    }
    return std::clamp(blurRadius, 1.0, 48.0);
}

std::optional<MosaicRegion> createMosaicRegion(const QRectF& rect, const QSizeF& imageSize,
    const PointImage& baseImage, double blockSize, MosaicStyle style, double blurRadius)
{
    if (!(imageSize.width() > 0) || !(imageSize.height() > 0)) {
        return std::nullopt;
    }
    const QRectF r = rect.normalized().intersected(QRectF(QPointF(0, 0), imageSize));
    if (!(r.width() > 0) || !(r.height() > 0)) {
        return std::nullopt;
    }
    const QImage& base = baseImage.pixels;
    if (base.isNull()) {
        return std::nullopt;
    }
    const double kx = base.width() / imageSize.width();
    const double ky = base.height() / imageSize.height();
    const QRect p = pixelRect(r, imageSize.height(), kx, ky, base.size());
    if (p.isEmpty()) {
        return std::nullopt;
    }

    QImage out;
    if (style == MosaicStyle::blur) {
        const double radius = normalizedBlurRadius(blurRadius);
        const double sigmaX = kx * radius;
        const double sigmaY = ky * radius;
        // Neighbours up to three deviations away take part, but never pixels
        // beyond the image: its edge pixels repeat outward instead.
        const int mx = static_cast<int>(std::ceil(3 * sigmaX));
        const int my = static_cast<int>(std::ceil(3 * sigmaY));
        const QRect work = p.adjusted(-mx, -my, mx, my).intersected(base.rect());
        QImage region = base.copy(work).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (region.isNull()) {
            return std::nullopt;
        }
        const QRect kept = p.translated(-work.topLeft());
        GaussianBlur::blurImage(region, sigmaX, sigmaY, GaussianBlur::EdgeMode::clamp, kept);
        out = region.copy(kept);
    } else {
        out = base.copy(p).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (out.isNull()) {
            return std::nullopt;
        }
        pixelate(out, std::max(4, static_cast<int>(std::lround(blockSize))));
    }
    if (out.isNull()) {
        return std::nullopt;
    }
    return MosaicRegion{r, PointImage(out, r.size())};
}

} // namespace MosaicTool
