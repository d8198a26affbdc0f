#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

// Small deterministic images for the writers.
namespace TestImages {

inline uint32_t nextRandom(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// Flat panels, a gradient, text-like strokes and a noisy patch.
inline QImage screenLike(int width, int height, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(width, height, QImage::Format_RGB32);
    uint32_t seed = 7;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            QRgb c = qRgb(240, 240, 242);
            if (y < height / 8) {
                c = qRgb(40, 44, 52);
            } else if (x < width / 5) {
                c = qRgb(x * 255 / width, y * 255 / height, 128);
            } else if (x > width * 3 / 4 && y > height / 2) {
                const uint32_t r = nextRandom(seed);
                c = qRgb(int(r & 0xFF), int((r >> 8) & 0xFF), int((r >> 4) & 0xFF));
            } else if ((y / 3) % 5 == 0 && (x * 7 + y) % 11 < 4) {
                c = qRgb(20, 20, 20);
            }
            row[x] = c;
        }
    }
    return image.convertToFormat(format);
}

// Every pixel a different alpha and colour (straight alpha).
inline QImage translucent(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    uint32_t seed = 11;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uint32_t r = nextRandom(seed);
            row[x] = qRgba(int(r & 0xFF), x * 255 / width, y * 255 / height, int((r >> 8) & 0xFF));
        }
    }
    return image;
}

// Largest difference between two 32-bit images of one size, channel by
// channel, as their bytes stand.
inline int maxChannelDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* ra = a.constScanLine(y);
        const uchar* rb = b.constScanLine(y);
        for (int i = 0; i < a.width() * 4; ++i) {
            worst = std::max(worst, std::abs(int(ra[i]) - int(rb[i])));
        }
    }
    return worst;
}

} // namespace TestImages
