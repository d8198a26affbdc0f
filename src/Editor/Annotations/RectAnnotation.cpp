/*
 * Paints a box as a fill followed by an outline, so the outline lies over the fill's edge, and
 * supplies the plain outline used for hit tests. The fill takes its shape from the stroke style,
 * so that both have matching corners.
 */
#include "Editor/Annotations/RectAnnotation.h"

#include "Editor/Annotations/ShapeDrawing.h"
#include "Editor/Annotations/ShapeFill.h"

#include <QPainter>
#include <QPainterPath>

void RectAnnotation::draw(QPainter& painter, const QRectF&) const
{
    if (fillMode != ShapeFillMode::none) {
        const QColor fill = shapeFillColor(color, fillMode);
        const double r = ShapeDrawing::cornerRadius(rect, lineWidth);
        painter.save();
        switch (strokeStyle) {
        case ShapeStrokeStyle::standard:
            painter.fillRect(rect, fill);
            break;
        case ShapeStrokeStyle::rounded: {
            QPainterPath path;
            path.addRoundedRect(rect, r, r);
            painter.fillPath(path, fill);
            break;
        }
        case ShapeStrokeStyle::handDrawn:
            if (rect.width() > 0 && rect.height() > 0) {
                // Same seed and pass number as the outline's first pass. With a bow of 0 the
                // generator does not move any point.
                auto rng = ShapeDrawing::SeededRandom::forPass(roughStyle.seed, 1);
                QPainterPath path
                    = ShapeDrawing::smoothClosedPath(ShapeDrawing::roundedRectPoints(rect, r, 10, 0, rng));
                path.setFillRule(Qt::WindingFill);
                painter.fillPath(path, fill);
            }
            break;
        }
        painter.restore();
    }
    ShapeDrawing::strokeRect(rect, color, lineWidth, strokeStyle, roughStyle, painter);
}

// The hand-drawn style uses the plain rounded box too, so hits do not depend on the seed.
QPainterPath RectAnnotation::outlinePath() const
{
    QPainterPath path;
    if (strokeStyle == ShapeStrokeStyle::standard) {
        path.addRect(rect);
    } else {
        const double r = ShapeDrawing::cornerRadius(rect, lineWidth);
        path.addRoundedRect(rect, r, r);
    }
    return path;
}
