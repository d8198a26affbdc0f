/*
 * Uploads to Amazon S3 or to a compatible service named by the optional "endpoint" field. With an
 * endpoint, the bucket goes into the path on that host; without one, the host is built from the
 * region and the bucket's form decides where it goes. Both branches must set the host, the path
 * and a parsed address before they meet at the shared signed PUT, and a refused value completes
 * with an error before anything is sent.
 */
#include "Upload/S3Uploader.h"

#include "Upload/AWSV4Signer.h"
#include "Upload/ProviderHosts.h"
#include "Upload/S3Common.h"

std::optional<QString> S3Uploader::validate(const ProviderConfig& config) const
{
    return missingRequiredField(config);
}

std::optional<QString> S3Uploader::endpointHost(const QString& endpoint)
{
    const QString host = S3Common::stripScheme(endpoint);
    const QUrl url(QStringLiteral("https://") + host + u'/', QUrl::StrictMode);
    if (host.isEmpty() || !url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.path() != u'/'
        || url.hasQuery() || url.hasFragment() || url.authority().compare(host, Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    return host;
}

void S3Uploader::upload(const UploadBody& body, const QString& fileName, const QString& contentType,
    const ProviderConfig& config, Progress progress, Completion completion) const
{
    const auto key = checkedObjectKey(config, fileName, completion);
    if (!key) {
        return;
    }
    const QString bucket = config.trimmed(QStringLiteral("bucket"));
    const QString region = config.trimmed(QStringLiteral("region"));
    const QString encodedKey = AWSV4Signer::encodePath(*key);
    S3Common::PutRequest request;
    std::optional<QUrl> address;
    if (const auto endpoint = config.nonEmpty(QStringLiteral("endpoint"))) {
        const auto host = endpointHost(*endpoint);
        if (!host) {
            completion(UploadError::invalidConfig(QStringLiteral("bad endpoint")));
            return;
        }
        // The bucket stands in the path here, so "my_pics" is accepted, although the branch
        // without an endpoint refuses it.
        if (!ProviderHosts::isPathBucket(bucket) || !ProviderHosts::isHostLabel(region)) {
            completion(UploadError::invalidConfig(QStringLiteral("bad bucket or region")));
            return;
        }
        request.host = *host;
        request.canonicalURI = u'/' + bucket + u'/' + encodedKey;
        // hasHost is not used in this branch: it compares without the port, and an endpoint may
        // carry one.
        address = S3Common::parseURL(QStringLiteral("https://") + request.host + request.canonicalURI);
        if (!address) {
            completion(UploadError::invalidConfig(QStringLiteral("bad endpoint")));
            return;
        }
    } else {
        // A dotted bucket as a host label would not match the service's wildcard
        // certificate: such buckets are addressed by path on the regional host.
        const bool virtualHosted = ProviderHosts::isHostLabel(bucket);
        request.host
            = virtualHosted ? ProviderHosts::s3VirtualHost(bucket, region) : ProviderHosts::s3RegionalHost(region);
        // The path names the bucket just when the host does not. In eu-west-1, "pics" gives
        // pics.s3.eu-west-1.amazonaws.com/<key>, and "my.pics" gives
        // s3.eu-west-1.amazonaws.com/my.pics/<key>.
        request.canonicalURI = virtualHosted ? u'/' + encodedKey : u'/' + bucket + u'/' + encodedKey;
        address = S3Common::parseURL(QStringLiteral("https://") + request.host + request.canonicalURI);
        // The host was built from unchecked text, so nothing may be sent before this test. A
        // bucket that is not a single label must still be labels joined by dots, and the parsed
        // host must equal the built one.
        if (!(virtualHosted || ProviderHosts::isHostName(bucket)) || !ProviderHosts::isHostLabel(region) || !address
            || !S3Common::hasHost(*address, request.host)) {
            completion(UploadError::invalidConfig(QStringLiteral("bad bucket or region")));
            return;
        }
    }
    request.region = region;
    S3Common::putWithConfig(
        body, request, config, contentType, *address, encodedKey, std::move(progress), std::move(completion));
}
