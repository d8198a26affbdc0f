/*
 * Joins configured text into the host names of the storage providers and tests that text. The
 * builders check nothing themselves, so S3Uploader and R2Uploader pair them with the tests and
 * send a request once both the parts and the parsed address have passed. There are separate tests
 * because a bucket may stand in the host or in the path, and a path bucket may hold characters
 * that a host label refuses.
 */
#include "Upload/ProviderHosts.h"

#include <QHash>
#include <QRegularExpression>

namespace ProviderHosts {

bool isHostLabel(const QString& text)
{
    // The optional group adds up to 61 inner characters and a closing letter or digit: 1 + 61 + 1
    // gives the limit of 63, a single character passes, and "a-" is refused.
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    return label.match(text).hasMatch();
}

bool isHostName(const QString& text)
{
    if (text.isEmpty() || text.size() > 253) {
        return false;
    }
    // split keeps empty parts, so "a..b", ".a" and "a." each yield an empty label, which
    // isHostLabel refuses.
    const QStringList labels = text.split(u'.');
    return std::all_of(labels.begin(), labels.end(), isHostLabel);
}

bool isPathBucket(const QString& text)
{
    // "." and ".." match this pattern but would be resolved away as dot segments in a path, hence
    // the two comparisons after it.
    static const QRegularExpression bucket(QStringLiteral("^[A-Za-z0-9._-]{1,255}$"));
    return bucket.match(text).hasMatch() && text != QLatin1String(".") && text != QLatin1String("..");
}

QString s3RegionalHost(const QString& region)
{
    // "cn-north-1" gives s3.cn-north-1.amazonaws.com.cn, "eu-west-1" gives
    // s3.eu-west-1.amazonaws.com.
    const QString domain = region.startsWith(QLatin1String("cn-")) ? QStringLiteral("amazonaws.com.cn")
                                                                   : QStringLiteral("amazonaws.com");
    return QStringLiteral("s3.") + region + u'.' + domain;
}

QString s3VirtualHost(const QString& bucket, const QString& region)
{
    return bucket + u'.' + s3RegionalHost(region);
}

QString r2DomainSuffix()
{
    return QStringLiteral(".r2.cloudflarestorage.com");
}

QString r2AccountHost(const QString& accountId)
{
    return accountId + r2DomainSuffix();
}

QString ossPublicDomain()
{
    return QStringLiteral("aliyuncs.com");
}

QString cosHost(const QString& bucket, const QString& region)
{
    return bucket + QStringLiteral(".cos.") + region + QStringLiteral(".myqcloud.com");
}

QString qiniuUploadEndpoint(const QString& region)
{
    static const QHash<QString, QString> endpoints {
        { QStringLiteral("z0"), QStringLiteral("https://upload.qiniup.com") },
        { QStringLiteral("huadong"), QStringLiteral("https://upload.qiniup.com") },
        { QStringLiteral("z1"), QStringLiteral("https://upload-z1.qiniup.com") },
        { QStringLiteral("huabei"), QStringLiteral("https://upload-z1.qiniup.com") },
        { QStringLiteral("z2"), QStringLiteral("https://upload-z2.qiniup.com") },
        { QStringLiteral("huanan"), QStringLiteral("https://upload-z2.qiniup.com") },
        { QStringLiteral("na0"), QStringLiteral("https://upload-na0.qiniup.com") },
        { QStringLiteral("beimei"), QStringLiteral("https://upload-na0.qiniup.com") },
        { QStringLiteral("as0"), QStringLiteral("https://upload-as0.qiniup.com") },
        { QStringLiteral("dongnanya"), QStringLiteral("https://upload-as0.qiniup.com") },
        { QStringLiteral("cn-east-2"), QStringLiteral("https://upload-cn-east-2.qiniup.com") },
        { QStringLiteral("huadong-2"), QStringLiteral("https://upload-cn-east-2.qiniup.com") },
    };
    // The lookup is case-sensitive and the keys are lower case, so callers lower the region first,
    // as QiniuPath::uploadHost does.
    return endpoints.value(region, endpoints.value(QStringLiteral("z0")));
}

} // namespace ProviderHosts
