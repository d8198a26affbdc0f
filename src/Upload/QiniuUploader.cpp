/*
 * Uploads a file to Qiniu as one form POST that carries its own authorization. The object key is
 * settled first, because the policy names it, the token signs that policy and the form sends the
 * same key; the three must agree. The response handler then builds the public link from the key
 * the server reports and the configured domain. The static helpers hold no state, so each step can
 * be checked alone.
 */
#include "Upload/QiniuUploader.h"

#include "Upload/MultipartForm.h"
#include "Upload/QiniuPath.h"
#include "Upload/S3Common.h"
#include "Upload/UploadCrypto.h"
#include "Upload/UploadExchange.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// In seconds, added to the current epoch time to give the policy's deadline: a token is valid for
// one hour.
constexpr qint64 tokenLifetimeS = 3600;

QString jsonString(const QString& text)
{
    // The text is wrapped in an array because a QJsonDocument holds an array or an object, not a
    // bare string; cutting the first and last byte removes the brackets. For a"b the array is
    // ["a\"b"] and the result "a\"b", quotation marks included.
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

std::optional<QString> QiniuUploader::validate(const ProviderConfig& config) const
{
    return missingRequiredField(config);
}

QString QiniuUploader::putPolicy(const QString& bucket, const QString& key, qint64 deadline)
{
    // Put together by hand to fix the field order and spacing. Bucket "pics", key "a/b.png" and
    // deadline 1000 give {"scope":"pics:a/b.png","deadline":1000}.
    return QStringLiteral("{\"scope\":") + jsonString(bucket + u':' + key) + QStringLiteral(",\"deadline\":")
        + QString::number(deadline) + u'}';
}

QByteArray QiniuUploader::urlSafeBase64(const QByteArray& bytes)
{
    // This alphabet has "-" and "_" in place of "+" and "/"; the trailing "=" padding stays.
    return bytes.toBase64(QByteArray::Base64UrlEncoding);
}

QString QiniuUploader::uploadToken(const QString& accessKey, const QString& secretKey, const QString& policy)
{
    const QByteArray encodedPolicy = urlSafeBase64(policy.toUtf8());
    // The signature covers the encoded policy, not the raw JSON, and the token carries those same
    // encoded bytes, so the policy must not be encoded anew in another form.
    const QByteArray sign = urlSafeBase64(UploadCrypto::hmacSHA1(secretKey.toUtf8(), encodedPolicy));
    return accessKey + u':' + QString::fromLatin1(sign) + u':' + QString::fromLatin1(encodedPolicy);
}

QString QiniuUploader::formFileName(const QString& fileName)
{
    QString name = fileName;
    name.replace(u'\n', QLatin1String("%0A")).replace(u'\r', QLatin1String("%0D")).replace(u'"', QLatin1String("%22"));
    return name;
}

QString QiniuUploader::storedKey(const QByteArray& answer, const QString& sentKey)
{
    // An answer that is not a JSON object, or whose key is missing or not a string, fails isString
    // below without a separate error path, and the sent key is used.
    const QJsonValue key = QJsonDocument::fromJson(answer).object().value(QLatin1String("key"));
    return key.isString() ? key.toString() : sentKey;
}

void QiniuUploader::upload(const UploadBody& body, const QString& fileName, const QString& contentType,
    const ProviderConfig& config, Progress progress, Completion completion) const
{
    // The completion goes in as well, so a missing key ends the upload here without another call
    // to it.
    const auto key = checkedObjectKey(config, fileName, completion);
    if (!key) {
        return;
    }
    const QString accessKey = config.trimmed(QStringLiteral("accessKey"));
    const QString secretKey = config.trimmed(QStringLiteral("secretKey"));
    const QString bucket = config.trimmed(QStringLiteral("bucket"));
    const QString domain = config.trimmed(QStringLiteral("domain"));
    const QString region = config.nonEmpty(QStringLiteral("region")).value_or(QStringLiteral("z0"));
    const QString policy = putPolicy(bucket, *key, QDateTime::currentSecsSinceEpoch() + tokenLifetimeS);
    const auto endpoint = S3Common::parseURL(QiniuPath::uploadHost(region));
    if (!endpoint) {
        completion(UploadError::invalidConfig(QStringLiteral("unknown region: ") + region));
        return;
    }
    MultipartForm form;
    form.addField(QStringLiteral("key"), *key);
    form.addField(QStringLiteral("token"), uploadToken(accessKey, secretKey, policy));
    form.addFile(QStringLiteral("file"), formFileName(fileName), contentType, body);
    UploadRequest request;
    request.method = "POST";
    request.url = *endpoint;
    // finish takes the request, so it has to run before the request is sent.
    std::vector<UploadBody> parts = form.finish(request);
    // The handler captures the domain and the key by value, so it does not depend on the locals of
    // this call.
    UploadExchange::send(request, std::move(parts), std::move(progress), std::move(completion),
        [domain, sentKey = *key](const UploadResponse& response) -> Result {
            const QString stored = storedKey(response.body, sentKey);
            if (const auto link = QiniuPath::publicURL(domain, stored)) {
                return *link;
            }
            return UploadError::invalidConfig(QStringLiteral("bad domain: ") + domain);
        });
}
