#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The OSS-specific address rules.
namespace AliyunPath {

// The area as an endpoint host: scheme and trailing "/" dropped, the public
// OSS domain appended to a bare region endpoint name.
QString normalizeArea(const QString& area);
// The HTTP date form of RFC 7231, in GMT.
QString gmtDate(const QDateTime& instant = QDateTime::currentDateTimeUtc());
QString encode(const QString& key);
QString normalizePath(const std::optional<QString>& prefix);

} // namespace AliyunPath
