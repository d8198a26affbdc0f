/*
 * Darkens a surface around bright rectangles by filling one black path from which the clipped,
 * rounded rectangles have been cut. The static overlay takes a list, and draw hands it this
 * annotation's own rectangle with a fixed alpha.
 */
#include "Editor/Annotations/SpotlightAnnotation.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
constexpr double ownDimmingAlpha = 0.52;
}

SpotlightAnnotation::SpotlightAnnotation(QRectF rect)
    : rect(rect)
{
}

void SpotlightAnnotation::drawDimmingOverlay(
    const QList<QRectF>& highlightRects, QPainter& painter, const QRectF& bounds, double dimmingAlpha)
{
    // The negated comparison also turns away a NaN alpha.
    if (highlightRects.isEmpty() || !(dimmingAlpha > 0)) {
        return;
    }
    QPainterPath holes;
    // With the odd-even rule, the overlap of two highlights would count as outside the holes and
    // be dimmed.
    holes.setFillRule(Qt::WindingFill);
    for (const QRectF& highlight : highlightRects) {
        const QRectF r = highlight.normalized().intersected(bounds);
        if (!(r.width() > 0) || !(r.height() > 0)) {
            continue;
        }
        // A highlight 8 wide and 40 high gets radius 4, not 6.
        const double radius = std::min(std::min(r.width() / 2, 6.0), r.height() / 2);
        holes.addRoundedRect(r, radius, radius);
    }
    // One dimmed surface with every hole cut out: overlapping spotlights form
    // one bright area and the surround is dimmed once.
    QPainterPath dim;
    dim.addRect(bounds);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(dim.subtracted(holes.simplified()), QColor::fromRgbF(0, 0, 0, std::min(dimmingAlpha, 1.0)));
    painter.restore();
}

void SpotlightAnnotation::draw(QPainter& painter, const QRectF& bounds) const
{
    drawDimmingOverlay({ rect }, painter, bounds, ownDimmingAlpha);
}

AnnotationPtr SpotlightAnnotation::translated(QPointF offset) const
{
    return std::make_shared<SpotlightAnnotation>(rect.translated(offset));
}
