#include "Platform/Linux/TextPageBands.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace TextPageBands {

namespace {

// Screens draw flat backgrounds; a little noise still counts as blank.
constexpr int blankTolerance = 24;

bool isBlankRow(const uchar* row, int width)
{
    const auto [low, high] = std::minmax_element(row, row + width);
    return *high - *low <= blankTolerance;
}

struct Gap {
    int first = 0;
    int last = 0; // inclusive
    int middle() const { return (first + last) / 2; }
};

} // namespace

QList<Band> split(const QImage& gray, int maxBands)
{
    const int height = gray.height();
    const QList<Band> whole { Band { 0, height } };
    if (maxBands < 2 || gray.format() != QImage::Format_Grayscale8 || gray.width() < 1) {
        return whole;
    }
    // inkBefore[y]: rows above y with something drawn on them.
    std::vector<int> inkBefore(size_t(height) + 1, 0);
    std::vector<Gap> gaps;
    int gapStart = -1; // the first blank row of the run being read, if any
    for (int y = 0; y < height; ++y) {
        const bool blank = isBlankRow(gray.constScanLine(y), gray.width());
        inkBefore[size_t(y) + 1] = inkBefore[size_t(y)] + (blank ? 0 : 1);
        if (blank && gapStart < 0) {
            gapStart = y;
        } else if (!blank && gapStart >= 0) {
            // Only gaps between text count: the margins above and below add nothing.
            if (gapStart > 0 && y - gapStart >= minimumGapRows) {
                gaps.push_back({ gapStart, y - 1 });
            }
            gapStart = -1;
        }
    }
    const int ink = inkBefore.back();
    const int bands = std::min({ maxBands, ink / minimumInkRows, int(gaps.size()) + 1 });
    if (bands < 2) {
        return whole;
    }
    // Each cut goes through the gap nearest to an equal share of the text.
    QList<Band> result;
    int top = 0;
    size_t nextGap = 0;
    for (int k = 1; k < bands; ++k) {
        const int share = ink * k / bands;
        std::optional<size_t> best;
        for (size_t g = nextGap; g < gaps.size(); ++g) {
            const int inkAbove = inkBefore[size_t(gaps[g].middle())];
            if (inkAbove - inkBefore[size_t(top)] < minimumInkRows / 2) {
                continue;
            }
            if (!best || std::abs(inkAbove - share) < std::abs(inkBefore[size_t(gaps[*best].middle())] - share)) {
                best = g;
            }
        }
        if (!best || ink - inkBefore[size_t(gaps[*best].middle())] < minimumInkRows / 2) {
            break;
        }
        const int cut = gaps[*best].middle();
        result.append({ top, cut - top });
        top = cut;
        nextGap = *best + 1;
    }
    result.append({ top, height - top });
    return result;
}

} // namespace TextPageBands
