#include "Translation/Panel/PanelErrorText.h"

#include "Platform/CancellationError.h"
#include "Platform/NetworkError.h"
#include "Translation/OCRProviderError.h"
#include "Translation/TranslationServiceError.h"
#include "Utilities/Localizer.h"

namespace {

QString networkText(int code)
{
    switch (code) {
    case NetworkError::timedOut:
        return Localizer::string(QStringLiteral("networkErrorTimedOut"));
    case NetworkError::cannotFindHost:
    case NetworkError::cannotConnectToHost:
        return Localizer::string(QStringLiteral("networkErrorCannotConnect"));
    case NetworkError::connectionLost:
        return Localizer::string(QStringLiteral("networkErrorConnectionLost"));
    case NetworkError::notConnectedToInternet:
        return Localizer::string(QStringLiteral("networkErrorNotConnected"));
    case NetworkError::secureConnectionFailed:
        return Localizer::string(QStringLiteral("networkErrorSecureConnection"));
    default:
        return Localizer::string(QStringLiteral("networkErrorOther")) + QStringLiteral(" (%1)").arg(code);
    }
}

} // namespace

namespace PanelErrorText {

QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TranslationServiceError& e) {
        return e.errorDescription();
    } catch (const OCRProviderError& e) {
        return e.errorDescription();
    } catch (const NetworkError& e) {
        return networkText(e.code());
    } catch (...) {
        return Localizer::string(QStringLiteral("panelUnknownError"));
    }
}

bool isCancellation(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (const NetworkError& e) {
        return e.code() == NetworkError::cancelled;
    } catch (...) {
        return false;
    }
}

} // namespace PanelErrorText
