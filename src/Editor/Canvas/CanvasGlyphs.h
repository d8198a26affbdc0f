#pragma once

#include <QPointF>

class QPainter;

// The white symbols on the selection's buttons, bundled as SVG.
enum class CanvasGlyph { xmark, pencil, plus, minus, rotate };

namespace CanvasGlyphs {

// Draws the glyph upright, centred on a point of a y-up painter, sized for
// a symbol of pointSize; nothing when the resource is missing.
void draw(QPainter& painter, CanvasGlyph glyph, QPointF center, double pointSize, double alpha);

} // namespace CanvasGlyphs
