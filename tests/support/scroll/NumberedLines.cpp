/*
 * Builds a listing that repeats every `kinds` lines by copying bands of one generated page, then
 * writes each line's row indexes beside them. `kinds` must be at least 1, and rows left over below
 * the last whole line stay white.
 */
#include "support/scroll/NumberedLines.h"

#include "support/scroll/GeneratedPage.h"
#include "support/scroll/IndexStrip.h"

#include <algorithm>
#include <cstring>

QImage numberedLines(int width, int height, int kinds, uint32_t seed)
{
    constexpr int pitch = 24;
    constexpr int codeLeft = IndexStrip::left + IndexStrip::width + 16;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QImage code = generatedPage(width, kinds * pitch, seed);
    for (int top = 0; top + pitch <= height; top += pitch) {
        const int kind = (top / pitch) % kinds;
        for (int y = 3; y < pitch - 3; ++y) {
            // Offsets are in bytes, four per pixel. The width must be at least 128 (codeLeft 88
            // plus 40), or the count turns negative and wraps to a huge size.
            std::memcpy(image.scanLine(top + y) + 4 * codeLeft, code.constScanLine(kind * pitch + y) + 4 * 40,
                size_t(4 * (width - codeLeft - 40)));
        }
        for (int y = 7; y < pitch - 7; ++y) {
            IndexStrip::write(image, top + y, top + y);
        }
        std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(top + pitch - 1)), width, qRgb(200, 200, 200));
    }
    return image;
}
