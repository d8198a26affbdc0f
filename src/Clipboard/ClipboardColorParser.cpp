/*
 * Trims the text and accepts it only as a '#' with exactly six hex digits, so "#abc" and
 * "#11223344" are both refused.
 */
#include "Clipboard/ClipboardColorParser.h"

namespace {

bool isHexDigit(QChar c)
{
    // Compares plain ASCII ranges, because QChar::isDigit would also accept digits of other
    // scripts.
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

} // namespace

std::optional<QString> ClipboardColorParser::normalizedHex(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.startsWith(QLatin1Char('#'))) {
        return std::nullopt;
    }
    const QString digits = trimmed.mid(1);
    if (digits.size() != 6) {
        return std::nullopt;
    }
    for (const QChar c : digits) {
        if (!isHexDigit(c)) {
            return std::nullopt;
        }
    }
    return QLatin1Char('#') + digits.toUpper();
}
