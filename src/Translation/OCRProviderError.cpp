/*
 * Builds recognition errors and turns them into the message for the user. The case selects a
 * localised text; the status and detail only add to it for HTTP and service failures.
 */
#include "Translation/OCRProviderError.h"

#include "Utilities/Localizer.h"

// The text given to the base class is fixed, so what() does not tell the cases apart;
// errorDescription does.
OCRProviderError::OCRProviderError(Case errorCase, int status, QString detail)
    : std::runtime_error("text recognition failed")
    , case_(errorCase)
    , status_(status)
    , detail_(std::move(detail))
{
}

OCRProviderError OCRProviderError::http(int status)
{
    return OCRProviderError(Case::http, status);
}

OCRProviderError OCRProviderError::service(const QString& detail)
{
    return OCRProviderError(Case::service, 0, detail);
}

// The text is looked up at each call, not when the error is thrown. A status of 429 is appended as
// " HTTP 429".
QString OCRProviderError::errorDescription() const
{
    switch (case_) {
    case Case::http:
        return Localizer::string(QStringLiteral("ocrRequestFailed")) + QStringLiteral(" HTTP ")
            + QString::number(status_);
    case Case::service:
        return Localizer::string(QStringLiteral("ocrRequestFailed")) + QLatin1Char(' ') + detail_;
    case Case::configuration:
        return Localizer::string(QStringLiteral("ocrConfigurationError"));
    case Case::endpoint:
        return Localizer::string(QStringLiteral("ocrEndpointError"));
    case Case::image:
        return Localizer::string(QStringLiteral("ocrImageError"));
    case Case::response:
        return Localizer::string(QStringLiteral("ocrResponseError"));
    case Case::timeout:
        return Localizer::string(QStringLiteral("ocrTimeoutError"));
    case Case::keychain:
        return Localizer::string(QStringLiteral("ocrKeychainUnavailable"));
    }
    return {};
}
