#pragma once

#include <QString>

// The host names the providers publish, and the checks that keep a
// configured bucket, region or account from turning into another host.
namespace ProviderHosts {

// Letters, digits and inner hyphens, 1 to 63 characters.
bool isHostLabel(const QString& text);
// Host labels joined by single dots.
bool isHostName(const QString& text);
// An S3 bucket name as it may appear in a path: letters, digits, ".", "-", "_".
bool isPathBucket(const QString& text);

// Amazon S3's regional endpoint: s3.<region>.amazonaws.com (.com.cn in China).
QString s3RegionalHost(const QString& region);
// Amazon S3, virtual-hosted style: <bucket>.<regional endpoint>.
QString s3VirtualHost(const QString& bucket, const QString& region);
// Cloudflare R2's S3 endpoint domain, with its leading dot.
QString r2DomainSuffix();
QString r2AccountHost(const QString& accountId);
// The public OSS domain appended to an area name.
QString ossPublicDomain();
// Tencent COS: <bucket>.cos.<region>.myqcloud.com
QString cosHost(const QString& bucket, const QString& region);
// Qiniu's form upload endpoint of a region (lower case); z0's for any other value.
QString qiniuUploadEndpoint(const QString& region);

} // namespace ProviderHosts
