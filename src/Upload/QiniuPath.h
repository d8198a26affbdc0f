#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Qiniu's address rules.
namespace QiniuPath {

// The form upload endpoint of a region name in any letter case; z0's for
// names outside the table.
QString uploadHost(const QString& region);
// The link under the bucket's domain: http only when the domain says so.
// Nothing when not even the domain forms an address.
std::optional<QUrl> publicURL(const QString& domain, const QString& key);
QString normalize(const std::optional<QString>& prefix);

} // namespace QiniuPath
