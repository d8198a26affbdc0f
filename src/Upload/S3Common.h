#pragma once

#include "Upload/UploaderProtocol.h"

#include <QString>
#include <QUrl>

#include <optional>

// What the storage uploaders share: the key prefix, the object key, address
// helpers, and the signed PUT of the S3-compatible providers.
namespace S3Common {

// "" for none, else the text without leading and trailing "/" plus one "/".
QString normalizePrefix(const std::optional<QString>& prefix);
bool hasControlCharacter(const QString& text);
// "." segments dropped, each ".." taking the segment before it away; empty
// segments are kept.
QString removeDotSegments(const QString& key);
// The prefix of the "path" field followed by the file name, dot segments
// resolved; nothing when the key holds a control character.
std::optional<QString> objectKey(const ProviderConfig& config, const QString& fileName);
QString stripScheme(const QString& text);
// base (https:// added when it has no http(s) scheme, trailing "/" dropped) + "/" + encoded key.
std::optional<QUrl> customURL(const QString& base, const QString& encodedKey);
// An absolute http(s) address with a host; nothing otherwise.
std::optional<QUrl> parseURL(const QString& text);
// The host of the address is exactly `host` (letter case aside).
bool hasHost(const QUrl& url, const QString& host);

struct PutRequest {
    QString host;
    QString canonicalURI;
    QString region;
    QString accessKeyId;
    QString secretAccessKey;
    QString contentType;
    QUrl publicURL;
};

// Signs and sends one PUT; success reports publicURL. The payload is hashed
// off the main thread first.
void put(const UploadBody& body, const PutRequest& request, UploaderProtocol::Progress progress,
    UploaderProtocol::Completion completion);

// put() with the credentials, the content type and the public link (the
// request address, or the "customUrl" base with the encoded key) taken from
// the configuration; request gives the host, path and region.
void putWithConfig(const UploadBody& body, PutRequest request, const ProviderConfig& config, const QString& contentType,
    const QUrl& address, const QString& encodedKey, UploaderProtocol::Progress progress,
    UploaderProtocol::Completion completion);

} // namespace S3Common
