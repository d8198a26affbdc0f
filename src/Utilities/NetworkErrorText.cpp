/*
 * Turns a numeric network error code into a localized text for the user.
 */
#include "Utilities/NetworkErrorText.h"

#include "Platform/NetworkError.h"
#include "Utilities/Localizer.h"

namespace NetworkErrorText {

QString describe(int networkErrorCode)
{
    switch (networkErrorCode) {
    case NetworkError::timedOut:
        return Localizer::string(QStringLiteral("networkErrorTimedOut"));
    // An unknown host and a refused connection read the same to the user, so both codes share one
    // text.
    case NetworkError::cannotFindHost:
    case NetworkError::cannotConnectToHost:
        return Localizer::string(QStringLiteral("networkErrorCannotConnect"));
    case NetworkError::connectionLost:
        return Localizer::string(QStringLiteral("networkErrorConnectionLost"));
    case NetworkError::notConnectedToInternet:
        return Localizer::string(QStringLiteral("networkErrorNotConnected"));
    case NetworkError::secureConnectionFailed:
        return Localizer::string(QStringLiteral("networkErrorSecureConnection"));
    case NetworkError::responseTooLarge:
        return Localizer::string(QStringLiteral("networkErrorTooLarge"));
    case NetworkError::tooManyRedirects:
        return Localizer::string(QStringLiteral("networkErrorTooManyRedirects"));
    case NetworkError::secureConnectionRequired:
        return Localizer::string(QStringLiteral("networkErrorInsecureRedirect"));
    // Codes without a text of their own keep their number: an unlisted 42 ends in " (42)". Only
    // the short suffix goes through arg, so a percent sign in the translated text is never taken
    // for a placeholder.
    default:
        return Localizer::string(QStringLiteral("networkErrorOther")) + QStringLiteral(" (%1)").arg(networkErrorCode);
    }
}

} // namespace NetworkErrorText
