#pragma once

#include <QColor>
#include <QString>

#include <optional>

// The "#RRGGBB" text a remembered editor colour is stored as.
namespace EditorColorHex {

// Upper-case hex of the red, green and blue components (alpha ignored);
// nothing for an invalid colour.
std::optional<QString> hex(const QColor& color);

} // namespace EditorColorHex
