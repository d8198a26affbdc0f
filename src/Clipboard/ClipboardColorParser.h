#pragma once

#include <QString>

#include <optional>

// Decides whether a copied text is a colour.
namespace ClipboardColorParser {

// "#" and six hexadecimal digits, white space around allowed, give "#RRGGBB"
// in upper case; anything else gives nothing.
std::optional<QString> normalizedHex(const QString& text);

} // namespace ClipboardColorParser
