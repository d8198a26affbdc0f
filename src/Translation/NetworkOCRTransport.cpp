/*
 * Builds, signs and sends the requests to the recognition services. A request starts in post, gets
 * its body and headers, is signed if the service needs it, and goes out through json, which
 * returns the parsed reply. Signing must come after the body is final, because the signature
 * covers its hash.
 */
#include "Translation/NetworkOCRProvider.h"

#include "Platform/CancellationError.h"
#include "Translation/JsonValues.h"
#include "Translation/OCRProviderError.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMessageAuthenticationCode>

#include <algorithm>

namespace {

// Encodes the UTF-8 bytes, leaving only letters, digits and "-._~" as they are. A space becomes
// %20, not a plus sign: "a b&c" gives "a%20b%26c".
QByteArray percentEncoded(const QString& text)
{
    return text.toUtf8().toPercentEncoding(QByteArray(), QByteArray(), '%');
}

QByteArray sha256Hex(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// Takes the key first, while Qt's function takes the message first. The result is raw bytes, as
// the key chain in signTencent needs.
QByteArray hmac(const QByteArray& key, const QByteArray& message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

} // namespace

HttpRequest NetworkOCRProvider::post(const QString& endpoint)
{
    HttpRequest request;
    request.url = OCRProviderConfig::validatedURL(endpoint);
    request.method = "POST";
    request.idleTimeoutMs = idleTimeoutMs;
    request.totalTimeoutMs = totalTimeoutMs;
    request.maxResponseBytes = maxReplyBytes;
    // signTencent writes this exact value into the signed text, so the two must change together.
    request.setHeader("Content-Type", "application/json");
    return request;
}

QByteArray NetworkOCRProvider::form(const QList<std::pair<QString, QString>>& fields)
{
    QList<std::pair<QString, QString>> sorted = fields;
    // A stable sort keeps repeated keys in the order given: b=1, a=2, b=0 gives a=2&b=1&b=0.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QByteArrayList pairs;
    for (const auto& [key, value] : sorted) {
        pairs.append(percentEncoded(key) + '=' + percentEncoded(value));
    }
    return pairs.join('&');
}

void NetworkOCRProvider::signTencent(HttpRequest& request, const OCRProviderConfig& config, qint64 timestamp)
{
    // The date must be the UTC day of the same timestamp that is sent; local time could name
    // another day around midnight.
    const QByteArray date
        = QDateTime::fromSecsSinceEpoch(timestamp, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
    const QByteArray scope = date + "/ocr/tc3_request";
    // The path is fixed to "/" and the empty line after it is the query, so the signature fits
    // only a URL with neither. Each header line ends in a line break, hence the blank line before
    // the header names.
    const QByteArray canonical = "POST\n/\n\ncontent-type:application/json\nhost:"
        + request.url.host().toLower().toUtf8() + "\n\ncontent-type;host\n" + sha256Hex(request.body);
    const QByteArray stringToSign
        = "TC3-HMAC-SHA256\n" + QByteArray::number(timestamp) + '\n' + scope + '\n' + sha256Hex(canonical);
    // Each raw digest is the key of the next step: date, service, then terminator. Only the final
    // signature is in hex.
    const QByteArray dateKey = hmac("TC3" + config.secretKey.toUtf8(), date);
    const QByteArray signingKey = hmac(hmac(dateKey, "ocr"), "tc3_request");
    const QByteArray signature = hmac(signingKey, stringToSign).toHex();
    request.setHeader("Authorization",
        "TC3-HMAC-SHA256 Credential=" + config.apiKey.toUtf8() + '/' + scope
            + ", SignedHeaders=content-type;host, Signature=" + signature);
    request.setHeader("X-TC-Action", "GeneralBasicOCR");
    request.setHeader("X-TC-Version", "2018-11-19");
    request.setHeader("X-TC-Timestamp", QByteArray::number(timestamp));
    request.setHeader("X-TC-Region", config.region.toUtf8());
}

QJsonObject NetworkOCRProvider::json(HttpSession& session, const HttpRequest& request, const CancellationToken& token)
{
    CancellationError::checkCancellation(token);
    // Keys and region come from the settings, so an unusable header value is reported as a
    // configuration error before anything is sent.
    for (const auto& header : request.headers) {
        if (!HttpSession::isSafeHeaderValue(header.second)) {
            throw OCRProviderError::configuration();
        }
    }
    const HttpResponse response = session.send(request, token);
    // Checked again so that a cancellation during the transfer wins over an HTTP error or a result
    // that came too late.
    CancellationError::checkCancellation(token);
    if (response.status < 200 || response.status > 299) {
        throw OCRProviderError::http(response.status);
    }
    const auto object = JsonValues::parseObject(response.body);
    if (!object) {
        throw OCRProviderError::response();
    }
    return *object;
}
