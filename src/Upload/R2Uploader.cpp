/*
 * Uploads to Cloudflare R2 by preparing the host, path and region of an S3 request and handing it
 * to S3Common, which adds the credentials, signs and sends. The same encoded key goes into the
 * request path and into a custom public link.
 */
#include "Upload/R2Uploader.h"

#include "Upload/AWSV4Signer.h"
#include "Upload/ProviderHosts.h"
#include "Upload/S3Common.h"

std::optional<QString> R2Uploader::validate(const ProviderConfig& config) const
{
    return missingRequiredField(config);
}

QString R2Uploader::accountId(const QString& text)
{
    QString id = S3Common::stripScheme(text.trimmed());
    const qsizetype suffix = id.indexOf(ProviderHosts::r2DomainSuffix());
    if (suffix >= 0) {
        id.truncate(suffix);
    }
    return id;
}

void R2Uploader::upload(const UploadBody& body, const QString& fileName, const QString& contentType,
    const ProviderConfig& config, Progress progress, Completion completion) const
{
    const auto key = checkedObjectKey(config, fileName, completion);
    if (!key) {
        return;
    }
    const QString account = accountId(config.trimmed(QStringLiteral("accountId")));
    const QString bucket = config.trimmed(QStringLiteral("bucket"));
    const QString encodedKey = AWSV4Signer::encodePath(*key);
    S3Common::PutRequest request;
    request.host = ProviderHosts::r2AccountHost(account);
    request.canonicalURI = u'/' + bucket + u'/' + encodedKey;
    const auto address = S3Common::parseURL(QStringLiteral("https://") + request.host + request.canonicalURI);
    // The label test keeps dots, slashes and colons out of the account, and hasHost confirms that
    // the parsed address still points at the host built above. The address test must also come
    // before *address is used below.
    if (!ProviderHosts::isHostLabel(account) || !ProviderHosts::isPathBucket(bucket) || !address
        || !S3Common::hasHost(*address, request.host)) {
        completion(UploadError::invalidConfig(QStringLiteral("bad account id or bucket")));
        return;
    }
    request.region = QStringLiteral("auto");
    S3Common::putWithConfig(
        body, request, config, contentType, *address, encodedKey, std::move(progress), std::move(completion));
}
