/*
 * Stores a number in a pixel row as black (1) and white (0) cells, lowest bit first, followed by
 * the same bits inverted. The inverted half lets read turn down rows that hold no strip: a plain
 * white row would otherwise pass for index 0.
 */
#include "support/scroll/IndexStrip.h"

namespace {

// Enough for 0 to 4095; higher bits are lost, so 4096 would read back as 0.
constexpr int bits = 12;
constexpr int cellWidth = 2;
constexpr QRgb black = 0xff000000u;
constexpr QRgb white = 0xffffffffu;

} // namespace

void IndexStrip::write(QImage& image, int y, int index)
{
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int bit = 0; bit < 2 * bits; ++bit) {
        // For index 5, cells 0 and 2 are black in the first half, and cells 12 and 14 are the only
        // white ones in the second.
        const bool set = bit < bits ? (index >> bit) & 1 : !((index >> (bit - bits)) & 1);
        for (int x = 0; x < cellWidth; ++x) {
            line[left + bit * cellWidth + x] = set ? black : white;
        }
    }
}

void IndexStrip::writeEveryRow(QImage& page)
{
    for (int y = 0; y < page.height(); ++y) {
        write(page, y, y);
    }
}

std::optional<int> IndexStrip::read(const QImage& image, int y)
{
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    int value = 0;
    for (int bit = 0; bit < 2 * bits; ++bit) {
        const QRgb cell = line[left + bit * cellWidth];
        // The match is exact, so a blended or tinted strip counts as none.
        if (cell != black && cell != white) {
            return std::nullopt;
        }
        const bool set = cell == black;
        if (bit < bits) {
            value |= int(set) << bit;
        } else if (set == bool((value >> (bit - bits)) & 1)) {
            return std::nullopt;
        }
    }
    return value;
}

std::vector<int> IndexStrip::pageRows(const QImage& image)
{
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        if (const auto index = read(image, y)) {
            rows.push_back(*index);
        }
    }
    return rows;
}
