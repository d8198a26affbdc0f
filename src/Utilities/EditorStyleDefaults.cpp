#include "Utilities/EditorStyleDefaults.h"

#include <QRegularExpression>

namespace EditorStyleDefaults {

const std::array<QColor, 8>& paletteColors()
{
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
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9A-F]{6}$"));
    if (!sixDigits.match(text).hasMatch()) {
        return std::nullopt;
    }
    const uint value = text.toUInt(nullptr, 16);
    return QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

} // namespace EditorStyleDefaults
