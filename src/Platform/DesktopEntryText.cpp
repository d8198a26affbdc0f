/*
 * Escapes text for a desktop entry in two layers: execArgument quotes one command argument and
 * passes it through stringValue, which escapes what any string value needs.
 */
#include "Platform/DesktopEntryText.h"

namespace DesktopEntryText {

QString stringValue(const QString& text)
{
    QString value;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            value += QStringLiteral("\\\\");
            break;
        case '\n':
            value += QStringLiteral("\\n");
            break;
        case '\t':
            value += QStringLiteral("\\t");
            break;
        case '\r':
            value += QStringLiteral("\\r");
            break;
        default:
            value += c;
        }
    }
    return value;
}

QString execArgument(const QString& path)
{
    QString argument = QStringLiteral("\"");
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
            argument += QLatin1Char('\\');
        } else if (c == QLatin1Char('%')) {
            // A single percent sign would start a field code in a command line.
            argument += QLatin1Char('%');
        }
        argument += c;
    }
    argument += QLatin1Char('"');
    // Must come last, so that the backslashes added above are doubled too: a$b becomes "a\$b" and
    // then "a\\$b".
    return stringValue(argument);
}

} // namespace DesktopEntryText
