/*
 * Turns Qiniu's configured region and domain into the upload address and the public link, leaving
 * the endpoint table to ProviderHosts and the parsing to S3Common.
 */
#include "Upload/QiniuPath.h"

#include "Upload/AWSV4Signer.h"
#include "Upload/ProviderHosts.h"
#include "Upload/S3Common.h"

namespace QiniuPath {

QString uploadHost(const QString& region)
{
    return ProviderHosts::qiniuUploadEndpoint(region.toLower());
}

std::optional<QUrl> publicURL(const QString& domain, const QString& key)
{
    QString scheme = QStringLiteral("https://");
    QString host = domain;
    if (domain.startsWith(QLatin1String("http://"))) {
        scheme = QStringLiteral("http://");
        host = domain.mid(7);
    } else if (domain.startsWith(QLatin1String("https://"))) {
        host = domain.mid(8);
    }
    if (host.endsWith(u'/')) {
        host.chop(1);
    }
    if (const auto link = S3Common::parseURL(scheme + host + u'/' + AWSV4Signer::encodePath(key))) {
        return link;
    }
    // When the address with the key does not parse, the bare domain serves as the link.
    return S3Common::parseURL(scheme + host);
}

QString normalize(const std::optional<QString>& prefix)
{
    return S3Common::normalizePrefix(prefix);
}

} // namespace QiniuPath
