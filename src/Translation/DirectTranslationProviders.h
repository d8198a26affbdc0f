#pragma once

#include "Platform/CancellationToken.h"
#include "Platform/HttpSession.h"
#include "Translation/TranslationConfig.h"
#include "Utilities/TranslationLanguage.h"

// The DeepL translate API: one request, one whole translation.
namespace DeepLTranslationProvider {

// Throws TranslationServiceError, NetworkError or CancellationError.
QString translate(
    const QString& text, TranslationLanguage target, const TranslationConfig& config, const CancellationToken& token);
HttpRequest buildRequest(const QString& text, TranslationLanguage target, const TranslationConfig& config);
QString parseResponse(const QByteArray& body);
// The free-tier host for a key ending in ":fx", the paid host otherwise; any
// other host is used as entered.
QString resolvedEndpoint(const TranslationConfig& config, const QString& apiKey);

} // namespace DeepLTranslationProvider

// DeepLX-style endpoints, run by their users: there is no public default.
namespace DeepLXTranslationProvider {

QString translate(
    const QString& text, TranslationLanguage target, const TranslationConfig& config, const CancellationToken& token);
// The key replaces "{{apiKey}}" as one path segment (every reserved character
// escaped, "/" included).
HttpRequest buildRequest(const QString& text, TranslationLanguage target, const TranslationConfig& config);
QString parseResponse(const QByteArray& body);
QString targetCode(TranslationLanguage target);

} // namespace DeepLXTranslationProvider
