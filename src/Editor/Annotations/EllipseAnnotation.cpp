/*
 * Paints the optional fill first and the outline over it, so the stroke stays whole along the
 * edge.
 */
#include "Editor/Annotations/EllipseAnnotation.h"

#include "Editor/Annotations/ShapeDrawing.h"
#include "Editor/Annotations/ShapeFill.h"

#include <QPainter>
#include <QPainterPath>

void EllipseAnnotation::draw(QPainter& painter, const QRectF&) const
{
    if (fillMode != ShapeFillMode::none) {
        const QColor fill = shapeFillColor(color, fillMode);
        painter.save();
        if (strokeStyle == ShapeStrokeStyle::handDrawn) {
            // A hand-drawn fill follows a smoothed closed curve instead of the exact ellipse, and
            // is skipped when the rect has no area.
            if (rect.width() > 0 && rect.height() > 0) {
                QPainterPath path = ShapeDrawing::smoothClosedPath(ShapeDrawing::ellipsePoints(rect, 10));
                path.setFillRule(Qt::WindingFill);
                painter.fillPath(path, fill);
            }
        } else {
            QPainterPath path;
            path.addEllipse(rect);
            painter.fillPath(path, fill);
        }
        painter.restore();
    }
    ShapeDrawing::strokeEllipse(rect, color, lineWidth, strokeStyle, roughStyle, painter);
}

// Stays the exact, unrotated ellipse of rect, even for the hand-drawn style.
QPainterPath EllipseAnnotation::outlinePath() const
{
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}
