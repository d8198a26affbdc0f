/*
 * Stores the kind of a translation failure, with status and body for HTTP errors, and turns it
 * into the text shown to the user. The what() text is the same for every case, so errorDescription
 * is the one to display.
 */
#include "Translation/TranslationServiceError.h"

#include "Utilities/Localizer.h"

TranslationServiceError::TranslationServiceError(Case errorCase, int status, QString body)
    : std::runtime_error("translation failed")
    , case_(errorCase)
    , status_(status)
    , body_(std::move(body))
{
}

TranslationServiceError TranslationServiceError::http(int status, const QString& body)
{
    return TranslationServiceError(Case::http, status, body);
}

QString TranslationServiceError::errorDescription() const
{
    switch (case_) {
    case Case::http:
        // The body is substituted last, so a "%1" inside a service's answer stays as it is.
        return body_.isEmpty() ? QStringLiteral("HTTP %1").arg(status_)
                               : QStringLiteral("HTTP %1 \u2014 %2").arg(status_).arg(body_);
    case Case::missingAPIKey:
        return Localizer::string(QStringLiteral("translationErrMissingAPIKey"));
    case Case::badEndpoint:
        return Localizer::string(QStringLiteral("translationErrBadEndpoint"));
    case Case::badResponse:
        return Localizer::string(QStringLiteral("translationErrBadResponse"));
    case Case::appleTranslationUnavailable:
        return Localizer::string(QStringLiteral("translationErrAppleUnavailable"));
    case Case::keychainUnavailable:
        return Localizer::string(QStringLiteral("translationErrKeychainUnavailable"));
    }
    // Reached only for a value outside the enumeration.
    return {};
}
