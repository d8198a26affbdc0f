/*
 * Builds requests for DeepL and for DeepLX-style services, sends them and takes the translated
 * text out of the JSON reply. In both namespaces translate() runs buildRequest(),
 * TranslationRequests::send() and parseResponse() in that order, so a missing key is reported
 * before anything is sent. The two differ in where the key goes and in the reply shapes they
 * accept. No state is kept between calls.
 */
#include "Translation/DirectTranslationProviders.h"

#include "Translation/DefaultEndpoints.h"
#include "Translation/JsonValues.h"
#include "Translation/TranslationLanguageInfo.h"
#include "Translation/TranslationRequests.h"
#include "Translation/TranslationServiceError.h"

#include <QJsonDocument>

namespace {

const QString kApiKeyPlaceholder = QStringLiteral("{{apiKey}}");

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

namespace DeepLTranslationProvider {

// A blank endpoint takes the default of the key's tier. An address on either DeepL host is moved
// to the host that fits the key: the paid host with an empty path and the key "abc:fx" becomes the
// free host with /v2/translate. Scheme, port and any path other than "/" are kept.
QString resolvedEndpoint(const TranslationConfig& config, const QString& apiKey)
{
    const QString endpoint = config.endpoint.trimmed();
    const bool freeTier = apiKey.trimmed().toLower().endsWith(QLatin1String(":fx"));
    if (endpoint.isEmpty()) {
        return freeTier ? DefaultEndpoints::deepLFree : DefaultEndpoints::deepLPaid;
    }
    QUrl url(endpoint);
    // An address typed without a scheme parses as a path with no host, so it also goes back as
    // entered.
    if (!url.isValid() || url.host().isEmpty()) {
        return endpoint;
    }
    const QString host = url.host().toLower();
    if (host != DefaultEndpoints::deepLPaidHost && host != DefaultEndpoints::deepLFreeHost) {
        return endpoint;
    }
    url.setHost(freeTier ? DefaultEndpoints::deepLFreeHost : DefaultEndpoints::deepLPaidHost);
    if (url.path().isEmpty() || url.path() == QLatin1String("/")) {
        url.setPath(QStringLiteral("/v2/translate"));
    }
    return url.isValid() ? url.toString(QUrl::FullyEncoded) : DefaultEndpoints::deepLFree;
}

HttpRequest buildRequest(const QString& text, TranslationLanguage target, const TranslationConfig& config)
{
    const QString apiKey = config.apiKey.trimmed();
    if (apiKey.isEmpty()) {
        throw TranslationServiceError::missingAPIKey();
    }
    HttpRequest request = TranslationRequests::jsonPost(resolvedEndpoint(config, apiKey), true);
    request.setHeader("Authorization", "DeepL-Auth-Key " + TranslationRequests::headerValue(apiKey));
    // The text travels as a one-element array, which is why parseResponse() reads just the first
    // translation.
    request.body = compact(QJsonObject { { QStringLiteral("text"), QJsonArray { text } },
        { QStringLiteral("target_lang"), TranslationLanguageInfo::deepLTargetCode(target) },
        { QStringLiteral("preserve_formatting"), true } });
    return request;
}

// An empty "text" string is a valid answer; a missing one, or an empty translations list, is a bad
// response.
QString parseResponse(const QByteArray& body)
{
    const auto root = JsonValues::parseObject(body);
    const auto translations = root ? JsonValues::objectArray(*root, QStringLiteral("translations")) : std::nullopt;
    if (!translations || translations->isEmpty()) {
        throw TranslationServiceError::badResponse();
    }
    const auto text = JsonValues::string(translations->first().toObject(), QStringLiteral("text"));
    if (!text) {
        throw TranslationServiceError::badResponse();
    }
    return *text;
}

QString translate(
    const QString& text, TranslationLanguage target, const TranslationConfig& config, const CancellationToken& token)
{
    return parseResponse(TranslationRequests::send(buildRequest(text, target, config), token).body);
}

} // namespace DeepLTranslationProvider

namespace DeepLXTranslationProvider {

QString targetCode(TranslationLanguage target)
{
    return rawValue(target).toUpper();
}

// The key goes to one place only. With the key "a/b", a path "/{{apiKey}}/translate" becomes
// "/a%2Fb/translate" and no Authorization header is set; without the placeholder the key is sent
// as a Bearer header. With neither key nor placeholder the request goes out without credentials.
HttpRequest buildRequest(const QString& text, TranslationLanguage target, const TranslationConfig& config)
{
    const QString apiKey = config.apiKey.trimmed();
    QString endpoint = config.endpoint.trimmed();
    const bool keyInPath = endpoint.contains(kApiKeyPlaceholder);
    // This has to come before the replacement, which would otherwise put an empty segment where
    // the key belongs.
    if (keyInPath && apiKey.isEmpty()) {
        throw TranslationServiceError::missingAPIKey();
    }
    endpoint.replace(kApiKeyPlaceholder, QString::fromLatin1(QUrl::toPercentEncoding(apiKey)));
    HttpRequest request = TranslationRequests::jsonPost(endpoint, !apiKey.isEmpty());
    if (!apiKey.isEmpty() && !keyInPath) {
        request.setHeader("Authorization", "Bearer " + TranslationRequests::headerValue(apiKey));
    }
    request.body = compact(QJsonObject { { QStringLiteral("text"), text }, { QStringLiteral("source_lang"), "auto" },
        { QStringLiteral("target_lang"), targetCode(target) } });
    return request;
}

// Accepts "data" as a string, or as an object holding "text" or "translation", tried in that
// order.
QString parseResponse(const QByteArray& body)
{
    const auto root = JsonValues::parseObject(body);
    if (!root) {
        throw TranslationServiceError::badResponse();
    }
    // A reply without a whole-number code goes straight on to "data". {"code":429,"msg":"busy"}
    // throws an http error with 429 and the text made from "busy". "msg" is read into the error
    // only when "message" is not a string.
    const auto code = JsonValues::integer(*root, QStringLiteral("code"));
    if (code && *code != 200) {
        const QString message = JsonValues::string(*root, QStringLiteral("message"))
                                    .value_or(JsonValues::string(*root, QStringLiteral("msg")).value_or(QString()));
        throw TranslationServiceError::http(int(*code), TranslationRequests::errorText(message.toUtf8()));
    }
    if (const auto data = JsonValues::string(*root, QStringLiteral("data"))) {
        return *data;
    }
    if (const auto data = JsonValues::object(*root, QStringLiteral("data"))) {
        if (const auto text = JsonValues::string(*data, QStringLiteral("text"))) {
            return *text;
        }
        if (const auto translation = JsonValues::string(*data, QStringLiteral("translation"))) {
            return *translation;
        }
    }
    throw TranslationServiceError::badResponse();
}

QString translate(
    const QString& text, TranslationLanguage target, const TranslationConfig& config, const CancellationToken& token)
{
    return parseResponse(TranslationRequests::send(buildRequest(text, target, config), token).body);
}

} // namespace DeepLXTranslationProvider
