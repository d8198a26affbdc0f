/*
 * Builds the localized text for each kind of failure and formats the rejected screen area that one
 * of them includes.
 */
#include "Capture/Screen/WindowDetectionError.h"

#include "Utilities/Localizer.h"

#include <charconv>
#include <cmath>

QString WindowDetectionError::formatArea(double value)
{
    // Non-finite values leave early, since their spelling has neither '.' nor 'e' and would
    // otherwise gain a ".0".
    if (std::isnan(value)) {
        return QStringLiteral("nan");
    }
    if (std::isinf(value)) {
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    }
    char buffer[64];
    // to_chars writes no terminating zero, so the length comes from the returned end pointer.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    QString text = QString::fromLatin1(buffer, int(end - buffer));
    // 1296000 becomes "1296000.0", while 0.5 and 1e+22 stay as they are.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

QString WindowDetectionError::errorDescription() const
{
    switch (kind_) {
    case Kind::invalidPrimaryScreenArea:
        return Localizer::string(QStringLiteral("captureWindowDetectionInvalidArea")) + formatArea(area_);
    case Kind::windowListUnavailable:
        return Localizer::string(QStringLiteral("captureWindowListUnavailable"));
    case Kind::invalidWindowListPayload:
        return Localizer::string(QStringLiteral("captureWindowListInvalidPayload"));
    }
    return {};
}
