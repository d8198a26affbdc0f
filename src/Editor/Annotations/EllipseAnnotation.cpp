#include "Editor/Annotations/EllipseAnnotation.h"

#include "Editor/Annotations/ShapeDrawing.h"
#include "Editor/Annotations/ShapeFill.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

EllipseAnnotation::EllipseAnnotation(QRectF rect, QColor color, double lineWidth, ShapeFillMode fillMode,
                               ShapeStrokeStyle strokeStyle, RoughShapeStyle roughStyle, double rotation)
    : rect(rect)
    , color(color)
    , lineWidth(lineWidth)
    , fillMode(fillMode)
    , strokeStyle(strokeStyle)
    , roughStyle(roughStyle)
    , angle(rotation)
{
}

void EllipseAnnotation::draw(QPainter& painter, const QRectF&) const
{
    if (fillMode != ShapeFillMode::none) {
        const QColor fill = shapeFillColor(color, fillMode);
        painter.save();
        if (strokeStyle == ShapeStrokeStyle::handDrawn) {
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

bool EllipseAnnotation::containsPoint(QPointF point) const
{
    const QPointF p = angle == 0 ? point : unrotatePoint(point, rect.center(), angle);
    QPainterPath test;
    test.addEllipse(rect);
    test.setFillRule(Qt::WindingFill);
    if (fillMode != ShapeFillMode::none && test.contains(p)) {
        return true;
    }
    return strokedPathContains(test, std::max(lineWidth + 4, 8.0), p);
}

AnnotationPtr EllipseAnnotation::translated(QPointF offset) const
{
    return copyWith([offset](EllipseAnnotation& a) { a.rect.translate(offset); });
}

AnnotationPtr EllipseAnnotation::withRotation(double rotation) const
{
    return copyWith([rotation](EllipseAnnotation& a) { a.angle = rotation; });
}

AnnotationPtr EllipseAnnotation::withColor(const QColor& newColor) const
{
    return copyWith([&newColor](EllipseAnnotation& a) { a.color = newColor; });
}

AnnotationPtr EllipseAnnotation::withLineWidth(double newWidth) const
{
    return copyWith([newWidth](EllipseAnnotation& a) {
        a.lineWidth = newWidth;
        a.roughStyle = a.roughStyle.tuned(a.rect, newWidth);
    });
}

AnnotationPtr EllipseAnnotation::withShapeFillMode(ShapeFillMode mode) const
{
    return copyWith([mode](EllipseAnnotation& a) { a.fillMode = mode; });
}

AnnotationPtr EllipseAnnotation::withShapeStrokeStyle(ShapeStrokeStyle style) const
{
    return copyWith([style](EllipseAnnotation& a) { a.strokeStyle = style; });
}
