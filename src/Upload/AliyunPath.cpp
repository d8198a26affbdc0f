/*
 * Turns the configured area into a host name and supplies the date text and key encoding that an
 * OSS request needs. Key encoding and prefix rules are passed on to the code shared with S3, so a
 * change there reaches OSS as well.
 */
#include "Upload/AliyunPath.h"

#include "Upload/AWSV4Signer.h"
#include "Upload/ProviderHosts.h"
#include "Upload/S3Common.h"

#include <QLocale>
#include <QTimeZone>

namespace AliyunPath {

QString normalizeArea(const QString& area)
{
    QString host = area.trimmed();
    if (host.startsWith(QLatin1String("http://"))) {
        host.remove(0, 7);
    }
    if (host.startsWith(QLatin1String("https://"))) {
        host.remove(0, 8);
    }
    while (host.endsWith(u'/')) {
        host.chop(1);
    }
    if (!host.contains(u'.')) {
        host += u'.' + ProviderHosts::ossPublicDomain();
    }
    return host;
}

QString gmtDate(const QDateTime& instant)
{
    // The C locale keeps the day and month names English on every system. GMT is literal text
    // here, hence the conversion to UTC first.
    return QLocale::c().toString(
        instant.toTimeZone(QTimeZone::utc()), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
}

QString encode(const QString& key)
{
    return AWSV4Signer::encodePath(key);
}

QString normalizePath(const std::optional<QString>& prefix)
{
    return S3Common::normalizePrefix(prefix);
}

} // namespace AliyunPath
