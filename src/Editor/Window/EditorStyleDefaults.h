#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <optional>

// The editor's colour palette and the conversions between colours and the
// "#RRGGBB" texts the remembered colours are stored as.
namespace EditorStyleDefaults {

// Red, blue, green, yellow, brown-orange, white, grey, black. Index 0 is the
// default drawing colour, index 3 the default marker colour.
const std::array<QColor, 8>& paletteColors();
inline constexpr int defaultDrawingColorIndex = 0;
inline constexpr int defaultMarkerColorIndex = 3;

// Trimmed, an optional single leading "#", then exactly six hexadecimal
// digits (either case); nothing otherwise. Opaque.
std::optional<QColor> colorFromHex(const std::optional<QString>& text);
// "#RRGGBB" in upper case, alpha ignored; nothing for an invalid colour.
std::optional<QString> hexFromColor(const QColor& color);

} // namespace EditorStyleDefaults
