/*
 * Provides the editor's fixed colours and turns remembered colour text into a QColor.
 */
#include "Utilities/EditorStyleDefaults.h"

#include <charconv>

namespace EditorStyleDefaults {

const std::array<QColor, 8>& paletteColors()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid.
    // Positions carry meaning for callers; reordering would change their defaults.
    static const std::array<QColor, 8> colors {
        QColor::fromRgbF(1.0f, 0.23f, 0.19f),
        QColor::fromRgbF(0.0f, 0.48f, 1.0f),
        QColor::fromRgbF(0.0f, 0.83f, 0.42f),
        QColor::fromRgbF(1.0f, 0.8f, 0.0f),
        QColor::fromRgbF(0.843f, 0.467f, 0.341f),
        QColor::fromRgbF(1.0f, 1.0f, 1.0f),
        QColor::fromRgbF(0.5f, 0.5f, 0.5f),
        QColor::fromRgbF(0.0f, 0.0f, 0.0f),
    };
    return colors;
}

std::optional<QColor> color(const std::optional<QString>& hex)
{
    if (!hex) {
        return std::nullopt;
    }
    QString text = hex->trimmed().toUpper();
    if (text.startsWith(QLatin1Char('#'))) {
        text.remove(0, 1);
    }
    // Checked before parsing, because a shorter number such as "FFF" would otherwise parse as a
    // different colour.
    if (text.size() != 6) {
        return std::nullopt;
    }
    // Exactly six hex digits: from_chars takes no sign, prefix or blank, so
    // "+FF3B3" or "0xFF3B" stop short of the end.
    const QByteArray digits = text.toLatin1();
    quint32 value = 0;
    const auto [end, error] = std::from_chars(digits.constData(), digits.constData() + digits.size(), value, 16);
    if (error != std::errc() || end != digits.constData() + digits.size()) {
        return std::nullopt;
    }
    // Splits the number into bytes: FF3B30 gives red 255, green 59 and blue 48. The colour is
    // fully opaque.
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

} // namespace EditorStyleDefaults
