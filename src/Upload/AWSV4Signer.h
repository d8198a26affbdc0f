#pragma once

#include <QDateTime>
#include <QString>

// AWS Signature Version 4 for one PUT with a hashed payload.
namespace AWSV4Signer {

struct Timestamps {
    QString amz; // yyyyMMdd'T'HHmmss'Z'
    QString stamp; // yyyyMMdd
};

struct Input {
    QString host; // as sent, with a port when there is one
    QString canonicalURI; // absolute and already percent-encoded
    QString region;
    QString accessKeyId;
    QString secretAccessKey;
    QString contentType;
    QString payloadHash;
    QDateTime now;
};

inline const QString signedHeaders = QStringLiteral("content-type;host;x-amz-content-sha256;x-amz-date");

// Splits at "/" (empty segments kept) and percent-encodes each segment so
// that only RFC 3986 unreserved characters stay literal.
QString encodePath(const QString& key);
Timestamps timestamps(const QDateTime& instant);
QString canonicalRequest(const Input& input);
QString stringToSign(const Input& input);
// The Authorization header's value.
QString authorization(const Input& input);

} // namespace AWSV4Signer
