#pragma once

#include <QString>

#include <optional>

// The names shortcuts are shown with, by Apple key code: letters, digits,
// punctuation, F1 to F20 and fourteen special keys.
namespace HotkeyKeyNames {

std::optional<QString> name(quint32 keyCode);

} // namespace HotkeyKeyNames
