#include "Editor/Annotations/RectAnnotation.h"

#include "Editor/Annotations/ShapeDrawing.h"
#include "Editor/Annotations/ShapeFill.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

RectAnnotation::RectAnnotation(QRectF rect, QColor color, double lineWidth, ShapeFillMode fillMode,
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
                auto rng = ShapeDrawing::SeededRandom::forPass(roughStyle.seed, 1);
                QPainterPath path =
                    ShapeDrawing::smoothClosedPath(ShapeDrawing::roundedRectPoints(rect, r, 10, 0, rng));
                path.setFillRule(Qt::WindingFill);
                painter.fillPath(path, fill);
            }
            break;
        }
        painter.restore();
    }
    ShapeDrawing::strokeRect(rect, color, lineWidth, strokeStyle, roughStyle, painter);
}

bool RectAnnotation::containsPoint(QPointF point) const
{
    const QPointF p = angle == 0 ? point : unrotatePoint(point, rect.center(), angle);
    QPainterPath test;
    if (strokeStyle == ShapeStrokeStyle::standard) {
        test.addRect(rect);
    } else {
        const double r = ShapeDrawing::cornerRadius(rect, lineWidth);
        test.addRoundedRect(rect, r, r);
    }
    test.setFillRule(Qt::WindingFill);
    if (fillMode != ShapeFillMode::none && test.contains(p)) {
        return true;
    }
    return strokedPathContains(test, std::max(lineWidth + 4, 8.0), p);
}

AnnotationPtr RectAnnotation::translated(QPointF offset) const
{
    return copyWith([offset](RectAnnotation& a) { a.rect.translate(offset); });
}

AnnotationPtr RectAnnotation::withRotation(double rotation) const
{
    return copyWith([rotation](RectAnnotation& a) { a.angle = rotation; });
}

AnnotationPtr RectAnnotation::withColor(const QColor& newColor) const
{
    return copyWith([&newColor](RectAnnotation& a) { a.color = newColor; });
}

AnnotationPtr RectAnnotation::withLineWidth(double newWidth) const
{
    return copyWith([newWidth](RectAnnotation& a) {
        a.lineWidth = newWidth;
        a.roughStyle = a.roughStyle.tuned(a.rect, newWidth);
    });
}

AnnotationPtr RectAnnotation::withShapeFillMode(ShapeFillMode mode) const
{
    return copyWith([mode](RectAnnotation& a) { a.fillMode = mode; });
}

AnnotationPtr RectAnnotation::withShapeStrokeStyle(ShapeStrokeStyle style) const
{
    return copyWith([style](RectAnnotation& a) { a.strokeStyle = style; });
}
