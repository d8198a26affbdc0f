/*
 * Builds, sends and checks the HTTP requests of the translation providers, turning bad endpoints,
 * unusable keys and non-2xx replies into TranslationServiceError.
 */
#include "Translation/TranslationRequests.h"

#include "Translation/OCRProviderConfig.h"
#include "Translation/OCRProviderError.h"
#include "Translation/TextMeasures.h"
#include "Translation/TranslationServiceError.h"
#include "Utilities/SecretText.h"

#include <QStringDecoder>
#include <QStringList>

namespace TranslationRequests {

HttpRequest jsonPost(const QString& endpoint, bool carriesKey)
{
    const QUrl url(endpoint);
    if (endpoint.isEmpty() || !url.isValid() || url.scheme().isEmpty()) {
        throw TranslationServiceError::badEndpoint();
    }
    HttpRequest request;
    request.url = url;
    if (carriesKey) {
        // The stricter check applies only when a key travels with the request; its error is
        // translated so that callers meet a single error type.
        try {
            request.url = OCRProviderConfig::validatedURL(endpoint);
        } catch (const OCRProviderError&) {
            throw TranslationServiceError::badEndpoint();
        }
    }
    request.method = "POST";
    request.idleTimeoutMs = idleTimeoutMs;
    request.maxResponseBytes = maxReplyBytes;
    request.setHeader("Content-Type", "application/json");
    return request;
}

QByteArray headerValue(const QString& value)
{
    const QByteArray bytes = value.toUtf8();
    if (!HttpSession::isSafeHeaderValue(bytes)) {
        throw TranslationServiceError::missingAPIKey();
    }
    return bytes;
}

QString errorText(const QByteArray& body, const QStringList& secrets)
{
    // Stateless makes a sequence cut off at the end of the body an error instead of leaving it
    // pending. hasError is meaningful only after the conversion to QString has run.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (decoder.hasError()) {
        return {};
    }
    // Blanking comes before cutting: a secret split at the limit would no longer match and its
    // first part would remain.
    return TextMeasures::leadingCharacters(SecretText::blanked(text, secrets), errorTextLimit);
}

HttpResponse send(const HttpRequest& request, const CancellationToken& token)
{
    HttpSession session;
    HttpResponse response = session.send(request, token);
    if (response.status < 200 || response.status > 299) {
        throw TranslationServiceError::http(
            response.status, errorText(response.body, SecretText::credentialsIn(request.headers)));
    }
    return response;
}

} // namespace TranslationRequests
