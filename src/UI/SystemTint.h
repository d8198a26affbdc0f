#pragma once

#include "UI/AdaptiveChrome.h"

#include <QColor>

// The system accent and label tints of controls, in their light and dark forms.
namespace SystemTint {

enum class Tint { red, orange, blue, label, secondaryLabel, tertiaryLabel };

QColor color(Tint tint, AdaptiveChrome::Appearance appearance);

} // namespace SystemTint
