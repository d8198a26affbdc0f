/*
 * Works out where a panel sits next to an anchor rectangle, in coordinates where a larger y is
 * higher on the screen.
 */
#include "UI/FloatingControlChrome.h"

#include "UI/YUpGeometry.h"

#include <algorithm>

namespace FloatingControlChrome {

QPointF origin(QSizeF panelSize, const QRectF& anchor, const std::optional<QRectF>& visibleFrame)
{
    using namespace YUpGeometry;
    const double w = panelSize.width();
    const double h = panelSize.height();
    double x = maxX(anchor) - w - 8;
    // With a 100 x 40 panel and an anchor whose top right is 500, 300, the panel's lower-left
    // corner goes to 392, 308.
    double y = maxY(anchor) + 8;
    if (!visibleFrame) {
        return QPointF(x, y);
    }
    const QRectF& v = *visibleFrame;
    if (y + h > maxY(v)) {
        y = minY(anchor) - h - 8;
    }
    // The lower-left margin wins when the panel does not fit.
    x = std::max(minX(v) + 4, std::min(maxX(v) - w - 4, x));
    y = std::max(minY(v) + 4, std::min(maxY(v) - h - 4, y));
    return QPointF(x, y);
}

} // namespace FloatingControlChrome
