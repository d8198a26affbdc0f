#pragma once

#include "Editor/Annotations/RoughShapeStyle.h"
#include "Utilities/ShapeStrokeStyle.h"

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <vector>

class QPainter;

// Stroking primitives of rectangles and ellipses in their three styles, the
// closed smoothing of hand-drawn fills and the open smoothing of freehand
// strokes. Every random number of a hand-drawn outline comes from the shape's
// seed, so it looks the same on every draw.
namespace ShapeDrawing {

struct VariableStrokeSample {
    QPointF point;
    double width = 0; // full stroke width at the point
};

// 64-bit xorshift; the state is never 0.
class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t state);
    // The generator of one pass (counted from 1) of a shape's hand-drawn outline.
    static SeededRandom forPass(std::uint64_t seed, int passNumber);

    std::uint64_t next();
    // In [0, 0.9999].
    double unit();
    std::uint64_t state() const { return state_; }

private:
    std::uint64_t state_;
};

// Corner radius of a rectangle's rounded and hand-drawn forms and of its hit test.
double cornerRadius(const QRectF& rect, double lineWidth);

// Appends unless the point equals the list's last point exactly.
void appendPoint(QPointF point, std::vector<QPointF>& points);

// Counter-clockwise outline from (minX + r, minY); advances the generator
// once per edge of positive length.
std::vector<QPointF> roundedRectPoints(
    const QRectF& rect, double radius, double step, double bowAmount, SeededRandom& rng);
std::vector<QPointF> ellipsePoints(const QRectF& rect, double step);

// A closed smooth loop through the midpoints of the points (empty for fewer than 3).
QPainterPath smoothClosedPath(const std::vector<QPointF>& points);
void addSmoothedClosedLoop(const std::vector<QPointF>& points, QPainterPath& path);

// Fills the closed band of varying width around the samples (nothing for fewer than 3).
void drawVariableWidthStroke(const std::vector<VariableStrokeSample>& samples, const QColor& color, QPainter& painter);

// The samples of one pass (from 0) of a hand-drawn outline, widths before the
// pass's width factor; empty when the inset rect has no area.
enum class OutlineShape { rectangle, ellipse };
std::vector<VariableStrokeSample> handDrawnSamples(
    OutlineShape shape, const QRectF& rect, double lineWidth, const RoughShapeStyle& roughStyle, int pass);

void strokeRect(const QRectF& rect, const QColor& color, double lineWidth, ShapeStrokeStyle strokeStyle,
    const RoughShapeStyle& roughStyle, QPainter& painter);
void strokeEllipse(const QRectF& rect, const QColor& color, double lineWidth, ShapeStrokeStyle strokeStyle,
    const RoughShapeStyle& roughStyle, QPainter& painter);

// An open smooth path through freehand samples; stroke it with round caps and joins.
QPainterPath smoothedPath(const std::vector<QPointF>& points);

} // namespace ShapeDrawing
