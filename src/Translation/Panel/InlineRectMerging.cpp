/*
 * Sorts text rectangles into reading order and then joins neighbours in one pass, comparing each
 * with the last plate built so far.
 */
#include "Translation/Panel/InlineRectMerging.h"

#include "UI/YUpGeometry.h"

#include <algorithm>

using namespace YUpGeometry;

namespace InlineRectMerging {

QList<QRectF> merged(QList<QRectF> rects, std::optional<double> maxGap)
{
    // The order is not transitive (rows are told apart by a tolerance), which
    // the library sorts may not be given: a guarded stable insertion sort.
    const auto before = [](const QRectF& a, const QRectF& b) {
        // Two boxes 20 high get a tolerance of 9, so centres at 100 and 95 count as one row and x
        // decides. Larger y comes first because y points up.
        const double rowTolerance = 0.45 * std::max(a.height(), b.height());
        if (std::abs(midY(a) - midY(b)) > rowTolerance) {
            return midY(a) > midY(b);
        }
        return minX(a) < minX(b);
    };
    for (qsizetype i = 1; i < rects.size(); ++i) {
        for (qsizetype j = i; j > 0 && before(rects[j], rects[j - 1]); --j) {
            std::swap(rects[j], rects[j - 1]);
        }
    }
    QList<QRectF> result;
    for (const QRectF& r : rects) {
        if (r.width() <= 1 || r.height() <= 1) {
            continue;
        }
        if (!result.isEmpty()) {
            QRectF& last = result.last();
            const double smallerHeight = std::min(r.height(), last.height());
            const double gap = minX(r) - maxX(last);
            // For heights of 20 the default gap is 18 and the shared height must exceed 7.
            // Overlapping boxes have a negative gap and pass the first test.
            const double allowed = maxGap.value_or(std::max(8.0, 0.9 * smallerHeight));
            const double overlap = std::min(maxY(r), maxY(last)) - std::max(minY(r), minY(last));
            if (gap <= allowed && overlap > 0.35 * smallerHeight) {
                last = last.united(r);
                continue;
            }
        }
        result.append(r);
    }
    return result;
}

} // namespace InlineRectMerging
