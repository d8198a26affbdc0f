/*
 * Paints the small SVG symbols onto a y-up painter. The enum value picks both the resource path
 * and the slot of a lazily filled renderer cache, so a new glyph needs a case in the switch and a
 * larger array.
 */
#include "Editor/Canvas/CanvasGlyphs.h"

#include <QPainter>
#include <QSvgRenderer>

#include <array>
#include <memory>

namespace {

QString resourcePath(CanvasGlyph glyph)
{
    switch (glyph) {
    case CanvasGlyph::xmark:
        return QStringLiteral(":/icons/canvas/xmark.svg");
    case CanvasGlyph::pencil:
        return QStringLiteral(":/icons/canvas/pencil.svg");
    case CanvasGlyph::plus:
        return QStringLiteral(":/icons/canvas/plus.svg");
    case CanvasGlyph::minus:
        return QStringLiteral(":/icons/canvas/minus.svg");
    case CanvasGlyph::rotate:
        return QStringLiteral(":/icons/canvas/rotate.svg");
    }
    return QString();
}

QSvgRenderer* renderer(CanvasGlyph glyph)
{
    // Parsed once per glyph; drawing happens on the main thread only.
    static std::array<std::unique_ptr<QSvgRenderer>, 5> renderers;
    auto& slot = renderers[static_cast<std::size_t>(glyph)];
    if (!slot) {
        slot = std::make_unique<QSvgRenderer>(resourcePath(glyph));
    }
    // A renderer that failed to load stays in its slot, so the file is not tried again and draw
    // skips that glyph.
    return slot->isValid() ? slot.get() : nullptr;
}

} // namespace

namespace CanvasGlyphs {

void draw(QPainter& painter, CanvasGlyph glyph, QPointF center, double pointSize, double alpha)
{
    QSvgRenderer* svg = renderer(glyph);
    if (!svg) {
        return;
    }
    // A point size of 20 gives a square with sides of 23.
    const double side = pointSize * 1.15;
    painter.save();
    painter.setOpacity(painter.opacity() * alpha);
    painter.translate(center);
    // Undoes the painter's y-up flip around the glyph's centre, without which the symbol would be
    // drawn upside down.
    painter.scale(1, -1);
    svg->render(&painter, QRectF(-side / 2, -side / 2, side, side));
    painter.restore();
}

} // namespace CanvasGlyphs
