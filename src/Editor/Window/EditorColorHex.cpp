/*
 * Converts a colour to RGB first, so other colour models work too, then scales each component to a
 * byte.
 */
#include "Editor/Window/EditorColorHex.h"

#include <algorithm>
#include <cmath>

namespace EditorColorHex {

std::optional<QString> hex(const QColor& color)
{
    if (!color.isValid()) {
        return std::nullopt;
    }
    const QColor rgb = color.toRgb();
    const auto channel = [](float component) {
        if (component >= 1.0f) {
            return 255;
        }
        // Rounds to nearest: 0.5 gives 127.5, so 128, written as 80. Negative components become 0.
        return static_cast<int>(std::lround(std::max(0.0f, component) * 255.0f));
    };
    return QStringLiteral("#%1%2%3")
        .arg(channel(rgb.redF()), 2, 16, QLatin1Char('0'))
        .arg(channel(rgb.greenF()), 2, 16, QLatin1Char('0'))
        .arg(channel(rgb.blueF()), 2, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace EditorColorHex
