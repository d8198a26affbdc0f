#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <optional>

// The editor's colour palette and the parser of remembered colours, shared by
// the canvas, the in-place text field and the editor's style bars.
namespace EditorStyleDefaults {

// Red, blue, green, yellow, brown-orange, white, grey, black. Index 0 is the
// default drawing colour, index 3 the default marker colour.
const std::array<QColor, 8>& paletteColors();
// "#RRGGBB" or "RRGGBB", white space trimmed, either case; nothing otherwise.
std::optional<QColor> color(const std::optional<QString>& hex);

} // namespace EditorStyleDefaults
