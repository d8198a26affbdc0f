#include "Agent/AgentAnnotationRenderer.h"

#include "Agent/AgentCLIError.h"

#include "Editor/Annotations/SpotlightAnnotation.h"
#include "Editor/Annotations/YUpSurface.h"
#include "ImageOutput/ImageHelpers.h"

#include <QPainter>

namespace AgentAnnotationRenderer {

PointImage render(const PointImage& baseImage, const std::vector<AnnotationPtr>& annotations)
{
    const auto bitmap = ImageHelpers::highestResolutionBitmapRep(baseImage);
    if (!bitmap) {
        throw AgentCLIError::failure(QStringLiteral("Could not prepare output bitmap"));
    }
    QImage canvas = bitmap->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) {
        throw AgentCLIError::failure(QStringLiteral("Could not prepare output bitmap"));
    }
    canvas.setDevicePixelRatio(1.0);
    const QRectF bounds(0, 0, canvas.width(), canvas.height());
    {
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
            painter.save();
            annotation->drawApplyingTransforms(painter, bounds);
            painter.restore();
        }
        SpotlightAnnotation::drawDimmingOverlay(spotlights, painter, bounds, 0.52);
    }
    return PointImage(canvas, baseImage.pointSize);
}

} // namespace AgentAnnotationRenderer
