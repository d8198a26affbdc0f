/*
 * Uploads a body to Tencent COS with one signed PUT and reports the link under which the object
 * can be reached. upload() turns the file name into an object key, builds the host from bucket and
 * region, checks the resulting address, signs the key and hands the request to UploadExchange. The
 * same key is used in two forms: percent-encoded in the URLs, decoded in the signature.
 */
#include "Upload/TencentCOSUploader.h"

#include "Upload/AWSV4Signer.h"
#include "Upload/AliyunOSSUploader.h"
#include "Upload/ProviderHosts.h"
#include "Upload/S3Common.h"
#include "Upload/UploadCrypto.h"
#include "Upload/UploadExchange.h"

#include <QDateTime>

namespace {

// Added to the start time to form the window: a start of 1700000000 gives "1700000000;1700003600".
constexpr qint64 signatureLifetimeS = 3600;

} // namespace

std::optional<QString> TencentCOSUploader::validate(const ProviderConfig& config) const
{
    return missingRequiredField(config);
}

QString TencentCOSUploader::encodedKey(const QString& key)
{
    return AWSV4Signer::encodePath(key);
}

// Signing takes two steps: the secret key signs the time window, and the result signs a digest of
// the request. The header and parameter lists stay empty, so only the method, the path and the
// window are covered.
QString TencentCOSUploader::authorization(
    const QString& secretId, const QString& secretKey, const QString& keyTime, const QString& objectKey)
{
    // The hexadecimal text, not the raw digest, is the key of the second HMAC.
    const QString signKey = UploadCrypto::hex(UploadCrypto::hmacSHA1(secretKey, keyTime));
    // The service signs the decoded path, the key as stored.
    const QString httpString = QStringLiteral("put\n/") + objectKey + QStringLiteral("\n\n\n");
    // The final line break is part of the signed text; dropping it changes the signature.
    const QString stringToSign = QStringLiteral("sha1\n") + keyTime + u'\n' + UploadCrypto::sha1Hex(httpString) + u'\n';
    const QString signature = UploadCrypto::hex(UploadCrypto::hmacSHA1(signKey, stringToSign));
    return QStringLiteral("q-sign-algorithm=sha1&q-ak=") + secretId + QStringLiteral("&q-sign-time=") + keyTime
        + QStringLiteral("&q-key-time=") + keyTime + QStringLiteral("&q-header-list=&q-url-param-list=&q-signature=")
        + signature;
}

QUrl TencentCOSUploader::finalURL(const std::optional<QString>& custom, const QString& defaultHost, const QString& key)
{
    const QString encoded = encodedKey(key);
    if (custom) {
        // A custom address that gives no link falls through to the default host.
        if (const auto link = AliyunOSSUploader::customLink(*custom, encoded)) {
            return *link;
        }
    }
    return QUrl(QStringLiteral("https://") + defaultHost + u'/' + encoded);
}

void TencentCOSUploader::upload(const UploadBody& body, const QString& fileName, const QString& contentType,
    const ProviderConfig& config, Progress progress, Completion completion) const
{
    const auto key = checkedObjectKey(config, fileName, completion);
    if (!key) {
        return;
    }
    const QString secretId = config.trimmed(QStringLiteral("secretId"));
    const QString secretKey = config.trimmed(QStringLiteral("secretKey"));
    const QString bucket = config.trimmed(QStringLiteral("bucket"));
    const QString region = config.trimmed(QStringLiteral("region"));
    const QString host = ProviderHosts::cosHost(bucket, region);
    // The address is parsed back and its host compared with the intended one, so a bucket or
    // region that would shift the host ends in invalidConfig before anything is sent.
    const auto address = S3Common::parseURL(QStringLiteral("https://") + host + u'/' + encodedKey(*key));
    if (!ProviderHosts::isHostLabel(bucket) || !ProviderHosts::isHostLabel(region) || !address
        || !S3Common::hasHost(*address, host)) {
        completion(UploadError::invalidConfig(QStringLiteral("bad bucket or region")));
        return;
    }
    const qint64 start = QDateTime::currentSecsSinceEpoch();
    const QString keyTime = QString::number(start) + u';' + QString::number(start + signatureLifetimeS);

    UploadRequest request;
    request.method = "PUT";
    request.url = *address;
    request.setHeader("Authorization", authorization(secretId, secretKey, keyTime, *key).toUtf8());
    request.setHeader("Content-Type", contentType.toUtf8());
    request.setHeader("Content-Length", QByteArray::number(body.size()));
    request.setHeader("Host", host.toUtf8());
    // Computed before sending because the callback keeps its own copy; the response body plays no
    // part in the link.
    const QUrl link = finalURL(config.nonEmpty(QStringLiteral("customUrl")), host, *key);
    UploadExchange::send(request, { body }, std::move(progress), std::move(completion),
        [link](const UploadResponse&) -> Result { return link; });
}
