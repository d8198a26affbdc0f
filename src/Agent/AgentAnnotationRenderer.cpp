/*
 * Paints in two steps on one canvas: the loop draws annotations in list order and sets spotlight
 * rects aside, then a single overlay call handles those rects together. A canvas that cannot be
 * prepared raises an AgentCLIError before anything is drawn.
 */
#include "Agent/AgentAnnotationRenderer.h"

#include "Agent/AgentCLIError.h"

#include "Editor/Annotations/SpotlightAnnotation.h"
#include "Editor/Annotations/YUpSurface.h"

#include <QPainter>

namespace AgentAnnotationRenderer {

PointImage render(PointImage baseImage, const std::vector<AnnotationPtr>& annotations)
{
    const QSizeF pointSize = baseImage.pointSize;
    QImage canvas = std::move(baseImage.pixels);
    if (canvas.isNull()) {
        throw AgentCLIError::failure(QStringLiteral("Could not prepare output bitmap"));
    }
    // In place where the formats allow it (32-bit input): no second copy.
    canvas.convertTo(QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) {
        throw AgentCLIError::failure(QStringLiteral("Could not prepare output bitmap"));
    }
    // With a ratio of 1 a painter unit is one pixel, which the pixel-sized bounds rely on.
    canvas.setDevicePixelRatio(1.0);
    const QRectF bounds(0, 0, canvas.width(), canvas.height());
    {
        // The inner scope ends the painter before the canvas it paints on is moved into the
        // result.
        QPainter painter;
        if (!YUpSurface::begin(painter, canvas)) {
            throw AgentCLIError::failure(QStringLiteral("Could not prepare output image"));
        }
        QList<QRectF> spotlights;
        for (const AnnotationPtr& annotation : annotations) {
            if (const auto* spotlight = dynamic_cast<const SpotlightAnnotation*>(annotation.get())) {
                spotlights.push_back(spotlight->rect);
                continue;
            }
            // Keeps one annotation's transform and pen from leaking into the next.
            painter.save();
            annotation->drawApplyingTransforms(painter, bounds);
            painter.restore();
        }
        SpotlightAnnotation::drawDimmingOverlay(spotlights, painter, bounds, 0.52);
    }
    return PointImage(std::move(canvas), pointSize);
}

} // namespace AgentAnnotationRenderer
