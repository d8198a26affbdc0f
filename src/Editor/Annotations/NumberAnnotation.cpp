/*
 * Draws, measures, hit-tests and copies a numbered disc with an optional pointer. hasPointer()
 * decides whether the pointer counts, and boundingRect(), containsPoint() and draw() ask it before
 * they read the tip. The disc covers the start of the pointer, so draw() paints it second and the
 * number last. Edits leave the mark untouched and build a new one through the constructor, which
 * applies the size limit again.
 */
#include "Editor/Annotations/NumberAnnotation.h"

#include "Editor/Annotations/YUpSurface.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// A NaN would come back unchanged, because it fails both comparisons in std::clamp; the
// constructor therefore tests for it first.
double limitedSize(double size)
{
    return std::clamp(size, 1.0, 25.0);
}

double length(QPointF v)
{
    return std::hypot(v.x(), v.y());
}

} // namespace

NumberAnnotation::NumberAnnotation(QPointF center, std::optional<QPointF> tip, std::optional<QPointF> controlPoint,
    int number, QColor color, double size)
    : center(center)
    , tip(tip)
    , controlPoint(controlPoint)
    , number(number)
    , color(color)
    , size(std::isnan(size) ? 1.0 : limitedSize(size))
{
}

// At size 5 the unit is 1 and the disc radius 14, so a tip counts from 20 away, 6 beyond the rim.
bool NumberAnnotation::hasPointer() const
{
    return tip && length(*tip - center) >= 20.0 * unit();
}

QColor NumberAnnotation::contrastingTextColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    // Alpha plays no part. Yellow gives 0.886 and gets black text, pure green 0.587 and gets
    // white.
    const double luminance = 0.299 * rgb.redF() + 0.587 * rgb.greenF() + 0.114 * rgb.blueF();
    return luminance > 0.6 ? QColor(Qt::black) : QColor(Qt::white);
}

// Reads the tip unchecked, so call it only once hasPointer() has returned true.
QPainterPath NumberAnnotation::pointerPath() const
{
    QPainterPath path(center);
    if (controlPoint) {
        path.quadTo(*controlPoint, *tip);
    } else {
        path.lineTo(*tip);
    }
    return path;
}

QRectF NumberAnnotation::boundingRect() const
{
    const double r = discRadius();
    QRectF bounds(center.x() - r, center.y() - r, 2 * r, 2 * r);
    if (hasPointer()) {
        // Points have no area, so they are folded in by hand (united() skips them).
        auto include = [&bounds](QPointF p) {
            bounds.setLeft(std::min(bounds.left(), p.x()));
            bounds.setRight(std::max(bounds.right(), p.x()));
            bounds.setTop(std::min(bounds.top(), p.y()));
            bounds.setBottom(std::max(bounds.bottom(), p.y()));
        };
        include(*tip);
        if (controlPoint) {
            // A quadratic curve stays within the triangle of its start, control and end points, so
            // including the control point is enough to cover it.
            include(*controlPoint);
        }
    }
    return bounds;
}

bool NumberAnnotation::containsPoint(QPointF point) const
{
    const QPointF d = point - center;
    const double r = discRadius();
    if (d.x() * d.x() + d.y() * d.y() <= r * r) {
        return true;
    }
    if (!hasPointer()) {
        return false;
    }
    // The width is 8 up to size 5 and grows beyond that: size 10 gives 4 * 2 + 4 = 12.
    return strokedPathContains(pointerPath(), std::max(8.0, 4.0 * unit() + 4.0), point);
}

void NumberAnnotation::draw(QPainter& painter, const QRectF&) const
{
    const double u = unit();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (hasPointer()) {
        // A quadratic curve arrives at its end along the line from its control point, so a curved
        // pointer aims its head from there.
        const QPointF from = controlPoint ? *controlPoint : center;
        const QPointF direction = *tip - from;
        const double l = length(direction);
        // The control point may coincide with the tip, which leaves no direction to divide by;
        // only the disc is drawn then.
        if (l > 0) {
            const QPointF d = direction / l;
            const QPointF base = *tip - d * (12.0 * u);
            QPainterPath line(center);
            if (controlPoint) {
                // The curve up to parameter t, so it ends under the arrowhead.
                const double t = std::clamp(1.0 - 12.0 * u / (2.0 * l), 0.0, 1.0);
                // De Casteljau split: k and q lie at t on the two legs, and the point at t between
                // them is the curve's new end. Near the tip the curve moves 2l per unit of t, so
                // 12u back is 12u / 2l; with u = 1 and l = 60, t is 0.9.
                const QPointF k = center + (*controlPoint - center) * t;
                const QPointF q = *controlPoint + (*tip - *controlPoint) * t;
                line.quadTo(k, k + (q - k) * t);
            } else {
                line.lineTo(base);
            }
            QPen pen(color, 3.0 * u, Qt::SolidLine, Qt::RoundCap);
            painter.strokePath(line, pen);

            const QPointF n(-d.y(), d.x());
            QPainterPath head(*tip);
            head.lineTo(base + n * (4.5 * u));
            head.lineTo(base - n * (4.5 * u));
            head.closeSubpath();
            painter.setPen(QPen(color, 1.5 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(color);
            painter.drawPath(head);
        }
    }

    const double r = discRadius();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(center, r, r);

    QFont font;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(r))));
    font.setBold(true);
    const QString text = QString::number(number);
    const QFontMetricsF metrics(font);
    const QSizeF textSize(metrics.horizontalAdvance(text), metrics.height());
    painter.setFont(font);
    painter.setPen(contrastingTextColor(color));
    // Text stands upright on the y-up surface.
    YUpSurface::flipLocally(painter, center);
    // Centred on the origin, so it relies on flipLocally having moved the origin to the disc's
    // centre.
    painter.drawText(QRectF(-textSize.width() / 2, -textSize.height() / 2, textSize.width(), textSize.height()),
        Qt::AlignCenter, text);
    painter.restore();
}

// All points move by the same offset, so the pointer keeps its shape and length, and absent points
// stay absent.
AnnotationPtr NumberAnnotation::translated(QPointF offset) const
{
    auto moved = [&offset](const std::optional<QPointF>& p) -> std::optional<QPointF> {
        return p ? std::optional<QPointF>(*p + offset) : std::nullopt;
    };
    return std::make_shared<NumberAnnotation>(center + offset, moved(tip), moved(controlPoint), number, color, size);
}

AnnotationPtr NumberAnnotation::withColor(const QColor& newColor) const
{
    return std::make_shared<NumberAnnotation>(center, tip, controlPoint, number, newColor, size);
}

// The line width becomes the badge size: 3 gives a unit of 0.6 and a disc radius of 8.4.
AnnotationPtr NumberAnnotation::withLineWidth(double lineWidth) const
{
    return std::make_shared<NumberAnnotation>(center, tip, controlPoint, number, color, lineWidth);
}
