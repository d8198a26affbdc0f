/*
 * Flips rectangles and point lists vertically about the image height, so that y-down input lands
 * in y-up drawing space.
 */
#include "Agent/AgentCoordinateMapper.h"

#include "Agent/AgentCLIError.h"

#include <cmath>

QRectF AgentCoordinateMapper::canvasRect(const AgentRect& r) const
{
    if (!std::isfinite(r.width) || !std::isfinite(r.height) || r.width <= 0 || r.height <= 0) {
        throw AgentCLIError::failure(QStringLiteral("Annotation rect must have positive size"));
    }
    // The new origin is the rect's lower edge: image height 100, y 10 and height 20 give 70.
    return QRectF(r.x, imageSize.height() - r.y - r.height, r.width, r.height);
}

std::vector<QPointF> AgentCoordinateMapper::points(const std::vector<AgentPoint>& list) const
{
    std::vector<QPointF> out;
    out.reserve(list.size());
    for (const AgentPoint& p : list) {
        out.push_back(point(p));
    }
    return out;
}
