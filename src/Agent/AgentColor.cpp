/*
 * Supplies the default annotation colours and reads hexadecimal ones, giving no value for
 * malformed text.
 */
#include "Agent/AgentColor.h"

namespace AgentColor {

QColor defaultRed()
{
    return QColor::fromRgbF(1.0f, 0.23f, 0.19f, 1.0f);
}

QColor defaultYellow()
{
    return QColor::fromRgbF(1.0f, 0.8f, 0.0f, 1.0f);
}

std::optional<QColor> parse(const QString& text)
{
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1Char('#'))) {
        digits.remove(0, 1);
    }
    // Each digit is doubled, so "#F80" becomes "FF8800", that is 255, 136, 0.
    if (digits.size() == 3) {
        QString doubled;
        for (const QChar c : digits) {
            doubled += c;
            doubled += c;
        }
        digits = doubled;
    }
    if (digits.size() != 6 && digits.size() != 8) {
        return std::nullopt;
    }
    // Checked by character because toUInt with base 16 would also take a prefix, as in "0x1234".
    for (const QChar c : digits) {
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const quint32 value = digits.toUInt(&ok, 16);
    if (!ok) {
        return std::nullopt;
    }
    if (digits.size() == 6) {
        return QColor::fromRgb((value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff, 255);
    }
    // Alpha comes last: "#11223380" has alpha 0x80, or 128.
    return QColor::fromRgb((value >> 24) & 0xff, (value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
}

} // namespace AgentColor
