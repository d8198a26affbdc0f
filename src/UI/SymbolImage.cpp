/*
 * Looks up a symbol's SVG in the resources by name and renders it as a square pixmap in one
 * colour. An unknown name, a size of zero or less, or an invalid SVG gives a null pixmap.
 */
#include "UI/SymbolImage.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace {

QString pathFor(const QString& name)
{
    return QStringLiteral(":/icons/symbols/") + name + QStringLiteral(".svg");
}

} // namespace

namespace SymbolImage {

bool exists(const QString& name)
{
    return !name.isEmpty() && QFile::exists(pathFor(name));
}

QPixmap pixmap(const QString& name, double sizePt, const QColor& color, double devicePixelRatio)
{
    if (!exists(name) || sizePt <= 0) {
        return {};
    }
    QSvgRenderer renderer(pathFor(name));
    if (!renderer.isValid()) {
        return {};
    }
    // Rounded up to whole pixels: 15 points at a ratio of 1.25 is 18.75, so 19.
    const int side = std::max(1, int(std::ceil(sizePt * devicePixelRatio)));
    QPixmap result(side, side);
    result.fill(Qt::transparent);
    {
        QPainter painter(&result);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
        // The drawing's own colour is only a mask.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(result.rect(), color);
    }
    // Set after painting, so that the drawing above works in pixels, not points.
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

} // namespace SymbolImage
