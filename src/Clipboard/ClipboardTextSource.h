#pragma once

#include "Platform/Pasteboard.h"

#include <QString>

#include <optional>

namespace ClipboardTextSource {

// The clipboard's plain text, untrimmed, unless it is only white space.
std::optional<QString> currentText(const Pasteboard& pasteboard = Pasteboard::general());
// The same for at most the first maxCharacters of the text: for a text that
// may be long, of which only the start is wanted.
std::optional<Pasteboard::TextPrefix> currentTextPrefix(const Pasteboard& pasteboard, qsizetype maxCharacters);

} // namespace ClipboardTextSource
