#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

// The small line icons of toolbars, by symbol name ("pencil", "xmark"): the
// SVG files in :/icons/symbols/, drawn in one colour.
namespace SymbolImage {

// Whether an icon of that name exists.
bool exists(const QString& name);

// The icon at the size in points, filled with the colour, for the device
// pixel ratio; a null pixmap when there is no such icon.
QPixmap pixmap(const QString& name, double sizePt, const QColor& color, double devicePixelRatio);

} // namespace SymbolImage
