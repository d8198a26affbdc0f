#include "Editor/Annotations/MosaicTool.h"

#include "Graphics/GaussianBlur.h"
#include "Utilities/ParallelRanges.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// acc += row, bytes widened; a function of its own so that it vectorises.
void addRow(const std::uint8_t* row, std::uint32_t* acc, int n)
{
    for (int k = 0; k < n; ++k) {
        acc[k] += row[k];
    }
}

// Averages each block of the grid whose lines pass through the centre of
// the area, over the pixels of the block that lie inside the area. Reads
// the area of source (32-bit, premultiplied or opaque) in place and
// returns the blocks as a new image of the area's size.
QImage pixelate(const QImage& source, const QRect& area, int block)
{
    const int w = area.width();
    const int h = area.height();
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) {
        return out;
    }
    const double cx = w / 2.0;
    const double cy = h / 2.0;
    auto blockOf = [block](int i, double c) { return static_cast<int>(std::floor((i + 0.5 - c) / block)); };
    // Block edges along x: columns [edges[i], edges[i + 1]) share a block.
    std::vector<int> columnEdges { 0 };
    for (int x = 1; x < w; ++x) {
        if (blockOf(x, cx) != blockOf(x - 1, cx)) {
            columnEdges.push_back(x);
        }
    }
    columnEdges.push_back(w);
    std::vector<int> rowEdges { 0 };
    for (int y = 1; y < h; ++y) {
        if (blockOf(y, cy) != blockOf(y - 1, cy)) {
            rowEdges.push_back(y);
        }
    }
    rowEdges.push_back(h);
    const int bands = static_cast<int>(rowEdges.size()) - 1;
    const int columns = static_cast<int>(columnEdges.size()) - 1;
    const int n = w * 4;
    const std::uint8_t* origin = source.constBits() + area.top() * source.bytesPerLine() + area.left() * 4;

    parallelRanges(bands, std::max(1, 32 / block), [&](int firstBand, int endBand) {
        std::vector<std::uint32_t> acc(static_cast<size_t>(n));
        std::vector<QRgb> line(static_cast<size_t>(w));
        for (int b = firstBand; b < endBand; ++b) {
            const int y0 = rowEdges[static_cast<size_t>(b)];
            const int y1 = rowEdges[static_cast<size_t>(b) + 1];
            // Column sums of the band's rows, whole rows at a time.
            std::fill(acc.begin(), acc.end(), 0);
            for (int y = y0; y < y1; ++y) {
                addRow(origin + y * source.bytesPerLine(), acc.data(), n);
            }
            for (int c = 0; c < columns; ++c) {
                const int x0 = columnEdges[static_cast<size_t>(c)];
                const int x1 = columnEdges[static_cast<size_t>(c) + 1];
                std::uint32_t sums[4] = {};
                for (int x = x0; x < x1; ++x) {
                    for (int ch = 0; ch < 4; ++ch) {
                        sums[ch] += acc[static_cast<size_t>(x * 4 + ch)];
                    }
                }
                // Bytes of a 32-bit pixel in memory order.
                const std::uint32_t count = static_cast<std::uint32_t>((x1 - x0) * (y1 - y0));
                std::uint8_t averaged[4];
                for (int ch = 0; ch < 4; ++ch) {
                    averaged[ch] = static_cast<std::uint8_t>((sums[ch] + count / 2) / count);
                }
                QRgb colour;
                std::memcpy(&colour, averaged, sizeof colour);
                std::fill(line.begin() + x0, line.begin() + x1, colour);
            }
            for (int y = y0; y < y1; ++y) {
                std::memcpy(out.scanLine(y), line.data(), static_cast<size_t>(n));
            }
        }
    });
    return out;
}

bool readableInPlace(const QImage& image)
{
    return image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_RGB32;
}

} // namespace

double normalizedBlurRadius(double blurRadius)
{
    if (!std::isfinite(blurRadius)) {
        return 12;
    }
    return std::clamp(blurRadius, 1.0, 48.0);
}

std::optional<MosaicRegion> createMosaicRegion(const QRectF& rect, const QSizeF& imageSize, const PointImage& baseImage,
    double blockSize, MosaicStyle style, double blurRadius)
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
        out = GaussianBlur::blurredArea(base, work, p, sigmaX, sigmaY);
    } else {
        const int block = std::max(4, static_cast<int>(std::lround(blockSize)));
        if (readableInPlace(base)) {
            out = pixelate(base, p, block);
        } else {
            const QImage crop = base.copy(p).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            if (crop.isNull()) {
                return std::nullopt;
            }
            out = pixelate(crop, crop.rect(), block);
        }
    }
    if (out.isNull()) {
        return std::nullopt;
    }
    return MosaicRegion { r, PointImage(out, r.size()) };
}

} // namespace MosaicTool
