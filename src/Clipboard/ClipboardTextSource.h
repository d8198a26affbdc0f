#pragma once

#include "Platform/Pasteboard.h"

#include <QString>

#include <optional>

namespace ClipboardTextSource {

// The clipboard's plain text, untrimmed, unless it is only white space.
std::optional<QString> currentText(const Pasteboard& pasteboard = Pasteboard::general());

} // namespace ClipboardTextSource
