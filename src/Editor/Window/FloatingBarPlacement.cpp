/*
 * Works out a bar's rectangle from its anchor alone, first choosing a side, then clamping.
 */
#include "Editor/Window/FloatingBarPlacement.h"

#include "UI/YUpGeometry.h"

#include <algorithm>

namespace FloatingBarPlacement {

QRectF frame(const QRectF& anchor, const QRectF& hostBounds, QSizeF size, double beautifyOffset)
{
    using namespace YUpGeometry;
    const double w = size.width();
    const double h = size.height();
    double x = midX(anchor) - w / 2;
    x = std::max(margin, std::min(x, maxX(hostBounds) - w - margin));
    double y = minY(anchor) - h - gap - beautifyOffset;
    // With a height of 42 and no offset, an anchor bottom at 60 gives 14 and stays below; 50 gives
    // 4 and flips above.
    if (y < margin) {
        y = std::min(maxY(hostBounds) - h - margin, maxY(anchor) + gap + beautifyOffset);
    }
    y = std::max(margin, std::min(y, maxY(hostBounds) - h - margin));
    return QRectF(x, y, w, h);
}

} // namespace FloatingBarPlacement
