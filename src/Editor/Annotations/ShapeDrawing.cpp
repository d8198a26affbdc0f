/*
 * Strokes boxes and ovals in the chosen style and smooths point lists into paths. For the
 * hand-drawn style, each pass turns the rect into outline points, gives each point a varying width
 * and fills the band between two offset loops. The randomness comes from a generator seeded by the
 * style's seed and the pass number, so a shape looks the same at every repaint. The number and
 * order of draws from it therefore affect the look. smoothedPath() stands apart and handles open
 * strokes.
 */
#include "Editor/Annotations/ShapeDrawing.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace ShapeDrawing {

namespace {

constexpr std::uint64_t passIncrement = 0x9E3779B97F4A7C15ULL;
constexpr std::uint64_t zeroReplacement = 0x0123456789ABCDEFULL;

QPointF midpoint(QPointF a, QPointF b)
{
    return (a + b) / 2;
}

double length(QPointF v)
{
    return std::hypot(v.x(), v.y());
}

struct PassFactors {
    double width;
    double alpha;
};

// Later passes are thinner and fainter than the first; pass 2 and above share the last pair.
PassFactors passFactors(int pass)
{
    if (pass == 0) {
        return { 1.0, 1.0 };
    }
    if (pass == 1) {
        return { 0.86, 0.62 };
    }
    return { 0.68, 0.38 };
}

// Splits the edge into equal pieces no longer than step: length 95 with step 10 gives ten pieces
// of 9.5. The sideways bow follows half a sine wave, so both ends stay in place. An edge with
// length takes one random draw even when bowAmount is 0, which shifts the draws that follow.
void appendEdge(QPointF a, QPointF b, double step, double bowAmount, SeededRandom& rng, std::vector<QPointF>& points)
{
    const QPointF d = b - a;
    const double len = length(d);
    if (len <= 0) {
        appendPoint(a, points);
        return;
    }
    const int m = std::max(static_cast<int>(std::ceil(len / step)), 1);
    const double e = 2 * rng.unit() - 1;
    const QPointF normal(-d.y() / len, d.x() / len);
    for (int i = 0; i <= m; ++i) {
        // The piece before has already ended on this point.
        if (i == 0 && !points.empty()) {
            continue;
        }
        const double t = static_cast<double>(i) / m;
        points.push_back(a + t * d + std::sin(t * M_PI) * bowAmount * e * normal);
    }
}

// A quarter circle in six steps of 15 degrees. With no radius it shrinks to the corner point
// itself.
void appendCorner(QPointF centre, double r, double startAngle, std::vector<QPointF>& points)
{
    if (r <= 0) {
        appendPoint(centre, points);
        return;
    }
    for (int i = 0; i <= 6; ++i) {
        if (i == 0 && !points.empty()) {
            continue;
        }
        const double theta = startAngle + (i / 6.0) * M_PI / 2;
        points.push_back(centre + r * QPointF(std::cos(theta), std::sin(theta)));
    }
}

// Moves the centre line in by half the line width, but leaves the shorter side at least 1 if it
// had that much. For a 100 by 8 rect and width 10 the inset is min(5, 3.5) = 3.5, leaving a height
// of 1.
QRectF handDrawnInset(const QRectF& rect, double lineWidth)
{
    const double d
        = std::min(std::max(lineWidth / 2, 0.0), std::max(std::min(rect.width(), rect.height()) / 2 - 0.5, 0.0));
    return rect.adjusted(d, d, -d, -d);
}

void strokeHandDrawn(OutlineShape shape, const QRectF& rect, const QColor& color, double lineWidth,
    const RoughShapeStyle& roughStyle, QPainter& painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int pass = 0; pass < roughStyle.passes; ++pass) {
        const PassFactors factors = passFactors(pass);
        std::vector<VariableStrokeSample> samples = handDrawnSamples(shape, rect, lineWidth, roughStyle, pass);
        for (auto& sample : samples) {
            // Thinning for later passes could go below 1, so the floor is applied again.
            sample.width = std::max(sample.width * factors.width, 1.0);
        }
        QColor passColor = color.toRgb();
        passColor.setAlphaF(std::clamp(color.alphaF() * factors.alpha, 0.0, 1.0));
        drawVariableWidthStroke(samples, passColor, painter);
    }
    painter.restore();
}

QPen outlinePen(const QColor& color, double lineWidth, Qt::PenJoinStyle join)
{
    QPen pen(color, lineWidth);
    pen.setJoinStyle(join);
    pen.setCapStyle(Qt::FlatCap);
    // Only the miter join uses this limit.
    pen.setMiterLimit(10);
    return pen;
}

} // namespace

// Shifts and xors turn 0 into 0, so a zero state would yield zeros for ever.
SeededRandom::SeededRandom(std::uint64_t state)
    : state_(state == 0 ? zeroReplacement : state)
{
}

// Gives each pass its own sequence. The unsigned sum may wrap, even to zero, which the constructor
// replaces.
SeededRandom SeededRandom::forPass(std::uint64_t seed, int passNumber)
{
    return SeededRandom(seed + static_cast<std::uint64_t>(passNumber) * passIncrement);
}

// Each of the three steps is reversible, so a nonzero state never becomes zero.
std::uint64_t SeededRandom::next()
{
    std::uint64_t s = state_;
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    state_ = s;
    return s;
}

// Yields 0 to 0.9999 in steps of 0.0001, never 1.
double SeededRandom::unit()
{
    return static_cast<double>(next() % 10000) / 10000.0;
}

// Grows with the line width but stays within a fifth of the shorter side: width 5 asks for 16,
// which a 200 by 100 rect allows, while 200 by 50 limits it to 10.
double cornerRadius(const QRectF& rect, double lineWidth)
{
    return std::min(std::max(3.2 * lineWidth, 12.0), std::max(std::min(rect.width(), rect.height()), 1.0) * 0.2);
}

void appendPoint(QPointF point, std::vector<QPointF>& points)
{
    // Compares coordinates exactly, since QPointF's own comparison is fuzzy and would also drop
    // very close points.
    if (points.empty() || points.back().x() != point.x() || points.back().y() != point.y()) {
        points.push_back(point);
    }
}

// Goes round from the minY edge towards maxX. Each piece must start where the previous one ended,
// because appendEdge and appendCorner skip their first point on that assumption.
std::vector<QPointF> roundedRectPoints(
    const QRectF& rect, double radius, double step, double bowAmount, SeededRandom& rng)
{
    // Half a side at most, so that neighbouring corners cannot overlap.
    const double r = std::min({ radius, rect.width() / 2, rect.height() / 2 });
    const double minX = rect.left(), maxX = rect.right(), minY = rect.top(), maxY = rect.bottom();
    std::vector<QPointF> points;
    appendEdge({ minX + r, minY }, { maxX - r, minY }, step, bowAmount, rng, points);
    appendCorner({ maxX - r, minY + r }, r, -M_PI / 2, points);
    appendEdge({ maxX, minY + r }, { maxX, maxY - r }, step, bowAmount, rng, points);
    appendCorner({ maxX - r, maxY - r }, r, 0, points);
    appendEdge({ maxX - r, maxY }, { minX + r, maxY }, step, bowAmount, rng, points);
    appendCorner({ minX + r, maxY - r }, r, M_PI / 2, points);
    appendEdge({ minX, maxY - r }, { minX, minY + r }, step, bowAmount, rng, points);
    appendCorner({ minX + r, minY + r }, r, M_PI, points);
    return points;
}

std::vector<QPointF> ellipsePoints(const QRectF& rect, double step)
{
    const QPointF c = rect.center();
    const double a = rect.width() / 2;
    const double b = rect.height() / 2;
    // Ramanujan's approximation. A circle 100 across gives about 314, so 32 points at step 10;
    // small ovals still get 24.
    const double perimeter = M_PI * (3 * (a + b) - std::sqrt((3 * a + b) * (a + 3 * b)));
    const int n = static_cast<int>(std::ceil(perimeter / step));
    const int count = n >= 25 ? n : 24;
    std::vector<QPointF> points;
    points.reserve(count);
    for (int j = 0; j < count; ++j) {
        const double theta = 2 * M_PI * j / count;
        points.emplace_back(c.x() + a * std::cos(theta), c.y() + b * std::sin(theta));
    }
    return points;
}

// The given points act as control points and the curve passes through the midpoints between them,
// where neighbouring pieces share a tangent. The last round uses points[0] and ends on the
// starting midpoint. Fewer than three points add nothing. Loops already in the path are kept.
void addSmoothedClosedLoop(const std::vector<QPointF>& points, QPainterPath& path)
{
    const std::size_t n = points.size();
    if (n <= 2) {
        return;
    }
    path.moveTo(midpoint(points[0], points[1]));
    for (std::size_t i = 1; i <= n; ++i) {
        const QPointF& p = points[i % n];
        path.quadTo(p, midpoint(p, points[(i + 1) % n]));
    }
    path.closeSubpath();
}

QPainterPath smoothClosedPath(const std::vector<QPointF>& points)
{
    QPainterPath path;
    addSmoothedClosedLoop(points, path);
    return path;
}

void drawVariableWidthStroke(const std::vector<VariableStrokeSample>& samples, const QColor& color, QPainter& painter)
{
    const std::size_t n = samples.size();
    if (n < 3) {
        return;
    }
    std::vector<QPointF> left;
    std::vector<QPointF> right;
    left.reserve(n);
    right.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The direction at a point comes from its two neighbours, wrapping at the ends because the
        // outline is closed.
        const QPointF t = samples[(i + 1) % n].point - samples[(i + n - 1) % n].point;
        // Neighbours may coincide; the floor prevents a division by zero.
        const double len = std::max(length(t), 0.001);
        const QPointF normal(-t.y() / len, t.x() / len);
        const double half = samples[i].width * 0.5;
        left.push_back(samples[i].point + normal * half);
        right.push_back(samples[i].point - normal * half);
    }
    std::reverse(right.begin(), right.end());
    QPainterPath band;
    addSmoothedClosedLoop(left, band);
    addSmoothedClosedLoop(right, band);
    // The area within the inner loop is enclosed twice and so stays empty, leaving just the band.
    band.setFillRule(Qt::OddEvenFill);
    painter.save();
    painter.fillPath(band, color);
    painter.restore();
}

std::vector<VariableStrokeSample> handDrawnSamples(
    OutlineShape shape, const QRectF& rect, double lineWidth, const RoughShapeStyle& roughStyle, int pass)
{
    const QRectF inset = handDrawnInset(rect, lineWidth);
    if (!(inset.width() > 0 && inset.height() > 0)) {
        // An empty list makes drawVariableWidthStroke draw nothing.
        return {};
    }
    SeededRandom rng = SeededRandom::forPass(roughStyle.seed, pass + 1);
    std::vector<QPointF> points;
    if (shape == OutlineShape::rectangle) {
        // The same formula as cornerRadius, applied to the inset rect.
        const double radius
            = std::min(std::max(3.2 * lineWidth, 12.0), std::max(std::min(inset.width(), inset.height()), 1.0) * 0.2);
        points = roundedRectPoints(inset, radius, 10, 0, rng);
    } else {
        points = ellipsePoints(inset, 10);
    }
    if (points.empty()) {
        return {};
    }
    // Roughness 0.15 gives 0.152 and 0.55 gives 0.184.
    const double amplitude = std::clamp(roughStyle.roughness * 0.08 + 0.14, 0.12, 0.24);
    const double wMin = std::max(0.72 * lineWidth, 1.0);
    const double wMax = std::max(1.28 * lineWidth, 1.0);
    // Drawn after the outline points, whose edges have already used the generator for a rectangle
    // but not for an ellipse.
    const double phi1 = rng.unit() * 2 * M_PI;
    const double phi2 = rng.unit() * 2 * M_PI;
    const double phi3 = rng.unit() * 2 * M_PI;
    const std::size_t n = points.size();
    std::vector<VariableStrokeSample> samples;
    samples.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double s = 2 * M_PI * static_cast<double>(i) / static_cast<double>(n);
        // Three waves swing the factor by at most 1.69 times the amplitude. At 0.152 it stays
        // within about 0.74 to 1.26; at 0.184 it can pass the limits below.
        const double f = 1 + amplitude * std::sin(s + phi1) + 0.45 * amplitude * std::sin(2.3 * s + phi2)
            + 0.24 * amplitude * std::cos(4.1 * s + phi3);
        double width;
        // Limits the width to 0.72 to 1.28 times the line width, never under 1: for width 10, 7.2
        // to 12.8.
        if (f <= 0.72) {
            width = wMin;
        } else if (f > 1.28) {
            width = wMax;
        } else {
            width = std::max(f * lineWidth, 1.0);
        }
        samples.push_back({ points[i], width });
    }
    return samples;
}

// The standard and rounded pens are centred on the rect's edge, so half the line falls outside it;
// the hand-drawn line is moved inward instead.
void strokeRect(const QRectF& rect, const QColor& color, double lineWidth, ShapeStrokeStyle strokeStyle,
    const RoughShapeStyle& roughStyle, QPainter& painter)
{
    switch (strokeStyle) {
    case ShapeStrokeStyle::standard:
        painter.save();
        painter.setPen(outlinePen(color, lineWidth, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect);
        painter.restore();
        return;
    case ShapeStrokeStyle::rounded: {
        const double r = cornerRadius(rect, lineWidth);
        painter.save();
        painter.setPen(outlinePen(color, lineWidth, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        QPainterPath path;
        path.addRoundedRect(rect, r, r);
        painter.drawPath(path);
        painter.restore();
        return;
    }
    case ShapeStrokeStyle::handDrawn:
        strokeHandDrawn(OutlineShape::rectangle, rect, color, lineWidth, roughStyle, painter);
        return;
    }
}

// An oval has no corners to round, so the standard and rounded styles look the same.
void strokeEllipse(const QRectF& rect, const QColor& color, double lineWidth, ShapeStrokeStyle strokeStyle,
    const RoughShapeStyle& roughStyle, QPainter& painter)
{
    if (strokeStyle == ShapeStrokeStyle::handDrawn) {
        strokeHandDrawn(OutlineShape::ellipse, rect, color, lineWidth, roughStyle, painter);
        return;
    }
    painter.save();
    painter.setPen(outlinePen(color, lineWidth, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(rect);
    painter.restore();
}

// Runs from the first to the last sample, curving through the midpoints between them. For (0,0),
// (10,0), (10,10) it goes straight to (5,0), bends towards (10,0) to reach (10,5), then goes
// straight to (10,10). One sample gives only a start position, two a plain line.
QPainterPath smoothedPath(const std::vector<QPointF>& points)
{
    QPainterPath path;
    const std::size_t n = points.size();
    if (n == 0) {
        return path;
    }
    path.moveTo(points[0]);
    if (n == 1) {
        return path;
    }
    if (n == 2) {
        path.lineTo(points[1]);
        return path;
    }
    path.lineTo(midpoint(points[0], points[1]));
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const QPointF q = points[i];
        const QPointF e = midpoint(points[i], points[i + 1]);
        const QPointF c = path.currentPosition();
        // The cubic form of a quadratic curve with control point q: each cubic control lies two
        // thirds of the way from an end to q.
        path.cubicTo(c + 2 * (q - c) / 3, e + 2 * (q - e) / 3, e);
    }
    // The curves stop at the last midpoint, so this half segment is needed to reach the final
    // sample.
    path.lineTo(points[n - 1]);
    return path;
}

} // namespace ShapeDrawing
