/*
 * Tries five centres for a toast in a fixed order and returns the first whose whole rectangle lies
 * on the screen and off the grown recorded rectangle.
 */
#include "Recording/Session/RecordingToastPlacement.h"

#include "UI/YUpGeometry.h"

#include <array>

namespace RecordingToastPlacement {

namespace {

constexpr double kClearance = 8;

} // namespace

std::optional<QPointF> centerOutside(const QRectF& avoid, QSizeF toastSize, const QRectF& screenFrame)
{
    using namespace YUpGeometry;
    const double w = toastSize.width();
    const double h = toastSize.height();
    // Carries the gap into both the candidates and the overlap test: with `avoid` starting at y
    // 100, a toast 40 high centres at 72 and spans 52 to 92.
    const QRectF kept = avoid.adjusted(-kClearance, -kClearance, kClearance, kClearance);
    const std::array<QPointF, 5> candidates {
        QPointF(midX(screenFrame), midY(screenFrame)),
        QPointF(midX(avoid), minY(kept) - h / 2),
        QPointF(midX(avoid), maxY(kept) + h / 2),
        QPointF(minX(kept) - w / 2, midY(avoid)),
        QPointF(maxX(kept) + w / 2, midY(avoid)),
    };
    for (const QPointF& center : candidates) {
        const QRectF toast(center.x() - w / 2, center.y() - h / 2, w, h);
        if (screenFrame.contains(toast) && !toast.intersects(kept)) {
            return center;
        }
    }
    return std::nullopt;
}

} // namespace RecordingToastPlacement
