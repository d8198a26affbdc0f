/*
 * Cleans, checks and serialises the settings of a provider. Validation tests fields as they are,
 * so settings should be normalised first; otherwise a key of mere spaces counts as present.
 * Endpoints pass through one URL check, whether typed by the user or filled in by default. The
 * stored form is written and read by position through one shared list of field names.
 */
#include "Translation/OCRProviderConfig.h"

#include "Translation/DefaultEndpoints.h"
#include "Translation/OCRProviderError.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The order must match the value arrays in encoded and decoded and the members of the struct. A
// change in one place alone would load a value into the wrong field.
const char* const kFields[] = { "apiKey", "secretKey", "endpoint", "model", "region" };

bool isLoopbackHost(const QString& host)
{
    const QString lower = host.toLower();
    return lower == QLatin1String("localhost") || lower == QLatin1String("127.0.0.1") || lower == QLatin1String("::1")
        || lower == QLatin1String("[::1]");
}

} // namespace

// A region of only spaces ends up empty, not back at the default, because the assignment replaces
// the default of the copy.
OCRProviderConfig OCRProviderConfig::normalized() const
{
    OCRProviderConfig copy;
    copy.apiKey = apiKey.trimmed();
    copy.secretKey = secretKey.trimmed();
    copy.endpoint = endpoint.trimmed();
    copy.model = model.trimmed();
    copy.region = region.trimmed();
    return copy;
}

void OCRProviderConfig::validate(OCRProviderKind kind) const
{
    switch (kind) {
    case OCRProviderKind::apple:
        return;
    case OCRProviderKind::openAICompatible:
    case OCRProviderKind::ollama:
        if (model.isEmpty()) {
            throw OCRProviderError::configuration();
        }
        // Called only for its exception; the URL itself is discarded.
        validatedURL(resolvedEndpoint(kind));
        return;
    case OCRProviderKind::baidu:
    case OCRProviderKind::tencent:
    case OCRProviderKind::google:
    case OCRProviderKind::azure:
    case OCRProviderKind::ocrSpace:
        break;
    }
    const bool needsSecret = kind == OCRProviderKind::baidu || kind == OCRProviderKind::tencent;
    if (apiKey.isEmpty() || (needsSecret && secretKey.isEmpty())) {
        throw OCRProviderError::configuration();
    }
    if (kind == OCRProviderKind::tencent && region.isEmpty()) {
        throw OCRProviderError::configuration();
    }
    // Azure has no default endpoint, so the field itself is checked and an empty one throws the
    // endpoint error.
    if (kind == OCRProviderKind::azure) {
        validatedURL(endpoint);
    }
}

QString OCRProviderConfig::resolvedEndpoint(OCRProviderKind kind) const
{
    if (!endpoint.isEmpty()) {
        return endpoint;
    }
    if (kind == OCRProviderKind::ollama) {
        return DefaultEndpoints::ollamaChat;
    }
    if (kind == OCRProviderKind::openAICompatible) {
        return DefaultEndpoints::openAIChat;
    }
    // The other kinds have no default here. The empty string is refused by validatedURL if it is
    // passed on.
    return {};
}

QUrl OCRProviderConfig::validatedURL(const QString& text)
{
    // Strict mode rejects malformed text instead of letting Qt repair it into a URL the user did
    // not type.
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.host().isEmpty() || !url.userName().isEmpty()
        || !url.password().isEmpty() || url.hasFragment()) {
        throw OCRProviderError::endpoint();
    }
    if (url.scheme() == QLatin1String("https")) {
        return url;
    }
    // Plain http to localhost passes with any port, but to another machine on the local network it
    // is refused.
    if (url.scheme() == QLatin1String("http") && isLoopbackHost(url.host())) {
        return url;
    }
    throw OCRProviderError::endpoint();
}

QByteArray OCRProviderConfig::encoded() const
{
    // Written by hand so that the keys keep their order.
    const QString values[] = { apiKey, secretKey, endpoint, model, region };
    QByteArray out = "{";
    for (int i = 0; i < 5; ++i) {
        // Qt does the escaping on an object with one member, whose braces are then cut off:
        // {"model":"x"} has 13 characters, and the middle 11 are kept.
        QJsonObject single { { QLatin1String(kFields[i]), values[i] } };
        QByteArray member = QJsonDocument(single).toJson(QJsonDocument::Compact);
        out += member.mid(1, member.size() - 2);
        if (i < 4) {
            out += ',';
        }
    }
    // The closing brace must stay the last byte: OCRConfigStore chops it off to append its marks.
    out += '}';
    return out;
}

std::optional<OCRProviderConfig> OCRProviderConfig::decoded(const QByteArray& data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    QString values[5];
    for (int i = 0; i < 5; ++i) {
        const QJsonValue value = object.value(QLatin1String(kFields[i]));
        // One missing or non-string field rejects the whole object, while an empty string is fine.
        // Unknown keys are ignored, which lets the marks of OCRConfigStore sit beside the five
        // fields.
        if (!value.isString()) {
            return std::nullopt;
        }
        values[i] = value.toString();
    }
    return OCRProviderConfig { values[0], values[1], values[2], values[3], values[4] };
}
