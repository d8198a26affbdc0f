/*
 * Uploads one object to Aliyun OSS with a signed PUT and reports its public link. The
 * configuration gives the object key and the host, both are checked, and the text built by
 * stringToSign is signed with HMAC-SHA1 before UploadExchange sends the request. Because the link
 * is worked out before sending, the server's answer is not read for it.
 */
#include "Upload/AliyunOSSUploader.h"

#include "Upload/AliyunPath.h"
#include "Upload/ProviderHosts.h"
#include "Upload/S3Common.h"
#include "Upload/UploadCrypto.h"
#include "Upload/UploadExchange.h"

std::optional<QString> AliyunOSSUploader::validate(const ProviderConfig& config) const
{
    return missingRequiredField(config);
}

// The empty line after PUT is the place of the Content-MD5 value, which upload() does not send.
// The type, the date and the ACL line must equal the headers of the request exactly, so a change
// to one of those headers belongs here too.
QString AliyunOSSUploader::stringToSign(const QString& contentType, const QString& date, const QString& resource)
{
    return QStringLiteral("PUT\n\n") + contentType + u'\n' + date + QStringLiteral("\nx-oss-object-acl:public-read\n")
        + resource;
}

std::optional<QUrl> AliyunOSSUploader::customLink(const QString& base, const QString& encodedKey)
{
    QString text = base;
    if (text.endsWith(u'/')) {
        text.chop(1);
    }
    const QUrl url(text + u'/' + encodedKey, QUrl::StrictMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

void AliyunOSSUploader::upload(const UploadBody& body, const QString& fileName, const QString& contentType,
    const ProviderConfig& config, Progress progress, Completion completion) const
{
    // The completion is handed over here because this function returns without calling it when
    // there is no key.
    const auto key = checkedObjectKey(config, fileName, completion);
    if (!key) {
        return;
    }
    const QString accessKeyId = config.trimmed(QStringLiteral("accessKeyId"));
    const QString secret = config.trimmed(QStringLiteral("accessKeySecret"));
    const QString bucket = config.trimmed(QStringLiteral("bucket"));
    const QString area = AliyunPath::normalizeArea(config.trimmed(QStringLiteral("area")));
    const QString encodedKey = AliyunPath::encode(*key);
    const QString host = bucket + u'.' + area;
    const auto address = S3Common::parseURL(QStringLiteral("https://") + host + u'/' + encodedKey);
    // The bucket and area are typed text that becomes part of a host name. Both are checked on
    // their own, and the parsed address is then compared with the intended host, all before
    // anything is signed or sent.
    if (!ProviderHosts::isHostLabel(bucket) || !ProviderHosts::isHostName(area) || !address
        || !S3Common::hasHost(*address, host)) {
        completion(UploadError::invalidConfig(QStringLiteral("bad bucket or area")));
        return;
    }
    // Kept in one variable for both the signature and the Date header: a second call could fall
    // into the next second, and the two would no longer match.
    const QString date = AliyunPath::gmtDate();
    // The signature covers the key as it is, while the address carries its percent-encoded form.
    const QString resource = u'/' + bucket + u'/' + *key;
    const QString signature = QString::fromLatin1(
        UploadCrypto::hmacSHA1(secret.toUtf8(), stringToSign(contentType, date, resource).toUtf8()).toBase64());

    UploadRequest request;
    request.method = "PUT";
    request.url = *address;
    request.setHeader("Date", date.toUtf8());
    request.setHeader("Authorization", (QStringLiteral("OSS ") + accessKeyId + u':' + signature).toUtf8());
    request.setHeader("Content-Type", contentType.toUtf8());
    request.setHeader("Content-Length", QByteArray::number(body.size()));
    request.setHeader("Host", host.toUtf8());
    request.setHeader("x-oss-object-acl", "public-read");

    // A custom base that does not parse does not fail the upload; the link then stays the address
    // of the PUT.
    std::optional<QUrl> link = *address;
    if (const auto base = config.nonEmpty(QStringLiteral("customUrl"))) {
        link = customLink(*base, encodedKey).value_or(*address);
    }
    UploadExchange::send(request, { body }, std::move(progress), std::move(completion),
        [link = *link](const UploadResponse&) -> Result { return link; });
}
