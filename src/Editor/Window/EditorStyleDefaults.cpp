/*
 * Holds the fixed palette and converts colours to and from six-digit hex text. The text has 8 bits
 * for each channel and none for alpha, so a colour with finer components comes back rounded and
 * opaque.
 */
#include "Editor/Window/EditorStyleDefaults.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace EditorStyleDefaults {

const std::array<QColor, 8>& paletteColors()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Callers pick entries by index, so the order must not change.
    static const std::array<QColor, 8> palette {
        QColor::fromRgbF(1.0f, 0.23f, 0.19f),
        QColor::fromRgbF(0.0f, 0.48f, 1.0f),
        QColor::fromRgbF(0.0f, 0.83f, 0.42f),
        QColor::fromRgbF(1.0f, 0.8f, 0.0f),
        QColor::fromRgbF(0.843f, 0.467f, 0.341f),
        QColor(Qt::white),
        QColor::fromRgbF(0.5f, 0.5f, 0.5f),
        QColor(Qt::black),
    };
    return palette;
}

std::optional<QColor> colorFromHex(const std::optional<QString>& text)
{
    if (!text) {
        return std::nullopt;
    }
    QString digits = text->trimmed();
    if (digits.startsWith(QLatin1Char('#'))) {
        digits.remove(0, 1);
    }
    if (digits.size() != 6) {
        return std::nullopt;
    }
    // A character outside Latin-1 becomes a question mark here, which the parse below then
    // refuses.
    const QByteArray latin = digits.toLatin1();
    // from_chars takes no sign, prefix or blank, so "+FF3B3" and "0xFFFF"
    // stop short of the end.
    quint32 value = 0;
    const auto [end, error] = std::from_chars(latin.constData(), latin.constData() + latin.size(), value, 16);
    // Both checks are needed: "12345G" parses five digits without an error, and only the end
    // pointer shows that the G was left over.
    if (error != std::errc() || end != latin.constData() + latin.size()) {
        return std::nullopt;
    }
    // FF3B30 splits into 255, 59 and 48.
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

std::optional<QString> hexFromColor(const QColor& color)
{
    if (!color.isValid()) {
        return std::nullopt;
    }
    const QColor rgb = color.toRgb();
    const auto channel = [](float component) {
        // Extended-range colours can have components outside 0 to 1, so both ends are clamped. A
        // component of 0.23 gives 58.65, rounds to 59 and is written as 3B.
        if (component >= 1.0f) {
            return 255;
        }
        return static_cast<int>(std::lround(std::max(0.0f, component) * 255.0f));
    };
    // The width of 2 with a zero fill keeps small values at two digits: 5 becomes 05.
    return QStringLiteral("#%1%2%3")
        .arg(channel(rgb.redF()), 2, 16, QLatin1Char('0'))
        .arg(channel(rgb.greenF()), 2, 16, QLatin1Char('0'))
        .arg(channel(rgb.blueF()), 2, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace EditorStyleDefaults
