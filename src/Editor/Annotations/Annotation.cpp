#include "Editor/Annotations/Annotation.h"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

void Annotation::drawApplyingTransforms(QPainter& painter, const QRectF& bounds) const
{
    const double angle = rotation();
    if (angle == 0 || !supportsRotation()) {
        draw(painter, bounds);
        return;
    }
    const QPointF centre = boundingRect().center();
    painter.save();
    painter.translate(centre);
    painter.rotate(angle * 180.0 / M_PI);
    painter.translate(-centre);
    draw(painter, bounds);
    painter.restore();
}

QPointF Annotation::unrotate(QPointF point) const
{
    const double angle = rotation();
    if (angle == 0) {
        return point;
    }
    return unrotatePoint(point, boundingRect().center(), angle);
}

QPointF unrotatePoint(QPointF point, QPointF centre, double angle)
{
    const QPointF d = point - centre;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return { centre.x() + d.x() * c + d.y() * s, centre.y() - d.x() * s + d.y() * c };
}

double distanceFrom(QPointF p, QPointF segmentStart, QPointF segmentEnd)
{
    const QPointF v = segmentEnd - segmentStart;
    const double q = v.x() * v.x() + v.y() * v.y();
    QPointF nearest = segmentStart;
    if (q > 0) {
        const QPointF w = p - segmentStart;
        const double t = std::clamp((w.x() * v.x() + w.y() * v.y()) / q, 0.0, 1.0);
        nearest = segmentStart + t * v;
    }
    return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
}

bool strokedPathContains(const QPainterPath& path, double width, QPointF point)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setMiterLimit(10);
    QPainterPath outline = stroker.createStroke(path);
    outline.setFillRule(Qt::WindingFill);
    return outline.contains(point);
}
