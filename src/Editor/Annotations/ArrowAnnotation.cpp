#include "Editor/Annotations/ArrowAnnotation.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

double length(QPointF v)
{
    return std::hypot(v.x(), v.y());
}

// Unit normal (-v.y, v.x) with the length floored, so a zero vector gives a zero normal.
QPointF flooredNormal(QPointF v)
{
    const double len = std::max(length(v), 0.0001);
    return QPointF(-v.y() / len, v.x() / len);
}

QPainterPath closedPolygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    return path;
}

} // namespace

ArrowAnnotation::ArrowAnnotation(QPointF startPoint, QPointF endPoint, QColor color, double lineWidth, ArrowStyle style,
    std::optional<QPointF> controlPoint)
    : startPoint(startPoint)
    , endPoint(endPoint)
    , color(color)
    , lineWidth(lineWidth)
    , style(style)
    , controlPoint(controlPoint)
{
}

std::optional<QPointF> ArrowAnnotation::taperedControlPoint() const
{
    // A handle dropped on the tip leaves no direction for the head; the arrow
    // is then drawn and hit-tested straight instead of vanishing for good.
    if (controlPoint && *controlPoint != endPoint) {
        return controlPoint;
    }
    return std::nullopt;
}

std::optional<ArrowAnnotation::Geometry> ArrowAnnotation::arrowGeometry() const
{
    const std::optional<QPointF> control = taperedControlPoint();
    const QPointF base = control.value_or(startPoint);
    const QPointF toTip = endPoint - base;
    const double e = length(toTip);
    if (e == 0) {
        return std::nullopt;
    }
    Geometry g;
    g.direction = toTip / e;
    g.normal = QPointF(-g.direction.y(), g.direction.x());
    g.headLength = std::max(6.5 * lineWidth, 22.0);
    g.headWidth = std::max(7.5 * lineWidth, 22.0);
    g.neckHalfWidth = std::max(1.4 * lineWidth, 3.0);
    g.tailHalfWidth = std::max(0.25 * lineWidth, 0.5);
    const double chord = length(endPoint - startPoint);
    if (chord > 0 && chord < g.headLength) {
        const double factor = chord / g.headLength;
        g.headLength = chord;
        g.headWidth *= factor;
        g.neckHalfWidth *= factor;
        g.tailHalfWidth *= factor;
    }
    g.notchDepth = 0.14 * g.headLength;
    g.length = e;
    g.curved = control.has_value();
    return g;
}

QPainterPath ArrowAnnotation::taperedHead(const Geometry& g, double grow) const
{
    const QPointF tip = endPoint;
    const QPointF baseCentre = tip - g.direction * g.headLength;
    const QPointF neckCentre = tip - g.direction * (g.headLength - g.notchDepth);
    const double halfWidth = g.headWidth / 2 + grow;
    const double neck = g.neckHalfWidth + grow;
    return closedPolygon({ tip, baseCentre + g.normal * halfWidth, neckCentre + g.normal * neck,
        neckCentre - g.normal * neck, baseCentre - g.normal * halfWidth });
}

QPainterPath ArrowAnnotation::taperedShaft(const Geometry& g, double grow) const
{
    const QPointF tip = endPoint;
    const QPointF neckCentre = tip - g.direction * (g.headLength - g.notchDepth);
    const double neck = g.neckHalfWidth + grow;
    const double tail = g.tailHalfWidth + grow;
    const QPointF q1 = neckCentre + g.normal * neck;
    const QPointF q2 = neckCentre - g.normal * neck;
    if (!g.curved) {
        const QPointF baseCentre = tip - g.direction * g.headLength;
        const double halfWidth = g.headWidth / 2 + grow;
        return closedPolygon({ tip, baseCentre + g.normal * halfWidth, q1, startPoint + g.normal * tail,
            startPoint - g.normal * tail, q2, baseCentre - g.normal * halfWidth });
    }
    const QPointF control = *controlPoint;
    const QPointF ns = flooredNormal(control - startPoint);
    const QPointF nc = flooredNormal(endPoint - startPoint);
    const double t = std::clamp(1 - (g.headLength - g.notchDepth) / (2 * g.length), 0.0, 1.0);
    const QPointF neckControl = startPoint + t * (control - startPoint);
    const double mid = (g.neckHalfWidth + g.tailHalfWidth) / 2 + grow;
    QPainterPath path(startPoint + ns * tail);
    path.quadTo(neckControl + nc * mid, q1);
    path.lineTo(q2);
    path.quadTo(neckControl - nc * mid, startPoint - ns * tail);
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    return path;
}

void ArrowAnnotation::drawTapered(QPainter& painter) const
{
    const std::optional<Geometry> g = arrowGeometry();
    if (!g) {
        return;
    }
    painter.save();
    if (g->curved) {
        painter.fillPath(taperedShaft(*g, 0), color);
        painter.fillPath(taperedHead(*g, 0), color);
    } else {
        painter.fillPath(taperedShaft(*g, 0), color); // the straight polygon holds the head too
    }
    painter.restore();
}

std::optional<ArrowAnnotation::StrokedMetrics> ArrowAnnotation::strokedMetrics() const
{
    const double chord = length(endPoint - startPoint);
    if (style == ArrowStyle::tapered || chord == 0) {
        return std::nullopt;
    }
    StrokedMetrics m;
    m.lineWidth = std::max(lineWidth, 1.0);
    const double k = style == ArrowStyle::doubleEnded ? 0.34 : 0.46;
    m.headLength = std::min(std::max(k * chord, 4.0), std::max(4 * m.lineWidth, 10.0));
    m.headWidth = std::min(std::max(0.75 * chord, 6.0), std::max(3 * m.lineWidth, 7.0));
    m.dotRadius = style == ArrowStyle::dotTail ? std::max(m.lineWidth + 2, 4.0) : 0.0;
    return m;
}

QPointF ArrowAnnotation::startDirection() const
{
    if (controlPoint) {
        const QPointF v = *controlPoint - startPoint;
        const double len = length(v);
        if (len > 0) {
            return v / len;
        }
    }
    const QPointF chord = endPoint - startPoint;
    return chord / length(chord);
}

QPointF ArrowAnnotation::endDirection() const
{
    if (controlPoint) {
        const QPointF v = endPoint - *controlPoint;
        const double len = length(v);
        if (len > 0) {
            return v / len;
        }
    }
    const QPointF chord = endPoint - startPoint;
    return chord / length(chord);
}

std::pair<QPointF, QPointF> ArrowAnnotation::insetSpineEndpoints(const StrokedMetrics& metrics) const
{
    const double chord = length(endPoint - startPoint);
    double endInset = metrics.headLength;
    double startInset = style == ArrowStyle::doubleEnded ? metrics.headLength : 0.0;
    const double sum = startInset + endInset;
    if (sum > chord - 1 && sum > 0) {
        const double factor = std::max(chord - 1, 0.0) / sum;
        startInset *= factor;
        endInset *= factor;
    }
    return { startPoint + startDirection() * startInset, endPoint - endDirection() * endInset };
}

QPainterPath ArrowAnnotation::spinePath(const StrokedMetrics& metrics) const
{
    const auto [spineStart, spineEnd] = insetSpineEndpoints(metrics);
    QPainterPath spine(spineStart);
    if (controlPoint) {
        spine.quadTo(*controlPoint, spineEnd);
    } else {
        spine.lineTo(spineEnd);
    }
    return spine;
}

QPainterPath ArrowAnnotation::strokedHead(QPointF tip, QPointF direction, const StrokedMetrics& metrics) const
{
    // `direction` points into the tip.
    const QPointF baseCentre = tip - direction * metrics.headLength;
    const QPointF across(-direction.y(), direction.x());
    const double half = metrics.headWidth / 2;
    return closedPolygon({ tip, baseCentre + across * half, baseCentre - across * half });
}

void ArrowAnnotation::drawStroked(QPainter& painter) const
{
    const std::optional<StrokedMetrics> m = strokedMetrics();
    if (!m) {
        return;
    }
    painter.save();
    QPen spinePen(color, m->lineWidth);
    spinePen.setCapStyle(Qt::RoundCap);
    spinePen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(spinePen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(spinePath(*m));

    QPen headPen(color, 1.5);
    headPen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(headPen);
    painter.setBrush(color);
    painter.drawPath(strokedHead(endPoint, endDirection(), *m));
    if (style == ArrowStyle::dotTail) {
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(startPoint, m->dotRadius, m->dotRadius);
    } else if (style == ArrowStyle::doubleEnded) {
        painter.drawPath(strokedHead(startPoint, -startDirection(), *m));
    }
    painter.restore();
}

void ArrowAnnotation::draw(QPainter& painter, const QRectF&) const
{
    if (style == ArrowStyle::tapered) {
        drawTapered(painter);
    } else {
        drawStroked(painter);
    }
}

bool ArrowAnnotation::containsPoint(QPointF point) const
{
    if (style == ArrowStyle::tapered) {
        const std::optional<Geometry> g = arrowGeometry();
        if (!g) {
            return false;
        }
        return taperedHead(*g, 3).contains(point) || taperedShaft(*g, 3).contains(point);
    }
    const std::optional<StrokedMetrics> m = strokedMetrics();
    if (!m) {
        return false;
    }
    if (strokedPathContains(spinePath(*m), std::max(m->lineWidth + 4, 8.0), point)) {
        return true;
    }
    if (strokedHead(endPoint, endDirection(), *m).contains(point)) {
        return true;
    }
    switch (style) {
    case ArrowStyle::dotTail:
        return length(point - startPoint) <= m->dotRadius + 4;
    case ArrowStyle::doubleEnded:
        return strokedHead(startPoint, -startDirection(), *m).contains(point);
    default:
        return false;
    }
}

AnnotationPtr ArrowAnnotation::translated(QPointF offset) const
{
    return copyWith([offset](ArrowAnnotation& a) {
        a.startPoint += offset;
        a.endPoint += offset;
        if (a.controlPoint) {
            *a.controlPoint += offset;
        }
    });
}

QRectF ArrowAnnotation::boundingRect() const
{
    double minX = std::min(startPoint.x(), endPoint.x());
    double maxX = std::max(startPoint.x(), endPoint.x());
    double minY = std::min(startPoint.y(), endPoint.y());
    double maxY = std::max(startPoint.y(), endPoint.y());
    if (controlPoint) {
        minX = std::min(minX, controlPoint->x());
        maxX = std::max(maxX, controlPoint->x());
        minY = std::min(minY, controlPoint->y());
        maxY = std::max(maxY, controlPoint->y());
    }
    double margin = 0;
    if (style == ArrowStyle::tapered) {
        const std::optional<Geometry> g = arrowGeometry();
        margin = g ? g->headWidth / 2 : 0.0;
    } else if (const std::optional<StrokedMetrics> m = strokedMetrics()) {
        margin = std::max({ m->headWidth / 2, m->lineWidth / 2, m->dotRadius }) + 1.5 + 2;
    } else {
        margin = lineWidth / 2;
    }
    return QRectF(minX - margin, minY - margin, maxX - minX + 2 * margin, maxY - minY + 2 * margin);
}

AnnotationPtr ArrowAnnotation::withColor(const QColor& newColor) const
{
    return copyWith([&newColor](ArrowAnnotation& a) { a.color = newColor; });
}

AnnotationPtr ArrowAnnotation::withLineWidth(double newWidth) const
{
    return copyWith([newWidth](ArrowAnnotation& a) { a.lineWidth = newWidth; });
}
