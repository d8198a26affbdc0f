/*
 * Builds the Authorization value for an S3 PUT in stages: the canonical request lists what is
 * signed, its hash goes into the string to sign with the time and scope, and a key derived from
 * the secret signs that string. Each stage works from the same Input, whose fixed time keeps the
 * stages in agreement. The request that is sent must carry the same header values, or the server
 * arrives at another signature.
 */
#include "Upload/AWSV4Signer.h"

#include "Upload/UploadCrypto.h"

#include <QStringList>
#include <QTimeZone>
#include <QUrl>

namespace AWSV4Signer {

namespace {

QString scope(const Input& input)
{
    return timestamps(input.now).stamp + u'/' + input.region + QStringLiteral("/s3/aws4_request");
}

} // namespace

QString encodePath(const QString& key)
{
    // Encoding the key in one piece would turn its slashes into %2F; by segment, "a b//c" becomes
    // "a%20b//c".
    QStringList segments = key.split(u'/');
    for (QString& segment : segments) {
        segment = QString::fromLatin1(QUrl::toPercentEncoding(segment));
    }
    return segments.join(u'/');
}

Timestamps timestamps(const QDateTime& instant)
{
    // The Z in the format is literal text, so the time must already be in UTC. Near midnight a
    // local time would also put the wrong day into the scope.
    const QDateTime utc = instant.toTimeZone(QTimeZone::utc());
    return { utc.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")), utc.toString(QStringLiteral("yyyyMMdd")) };
}

QString canonicalRequest(const Input& input)
{
    // The lines stand in the same alphabetical order as signedHeaders. Each ends with a line break
    // and the join adds another, which gives the blank line the format requires after the headers.
    // The empty element before them is the query string.
    const QString headers = QStringLiteral("content-type:") + input.contentType + QStringLiteral("\nhost:") + input.host
        + QStringLiteral("\nx-amz-content-sha256:") + input.payloadHash + QStringLiteral("\nx-amz-date:")
        + timestamps(input.now).amz + u'\n';
    return QStringList { QStringLiteral("PUT"), input.canonicalURI, QString(), headers, signedHeaders,
        input.payloadHash }
        .join(u'\n');
}

QString stringToSign(const Input& input)
{
    return QStringList { QStringLiteral("AWS4-HMAC-SHA256"), timestamps(input.now).amz, scope(input),
        UploadCrypto::sha256Hex(canonicalRequest(input).toUtf8()) }
        .join(u'\n');
}

QString authorization(const Input& input)
{
    // Each result is the key of the next step, in the order of the scope: day, region, service,
    // terminator. Changing one here without scope() makes the signature invalid.
    const QByteArray k1 = UploadCrypto::hmacSHA256(
        (QStringLiteral("AWS4") + input.secretAccessKey).toUtf8(), timestamps(input.now).stamp.toUtf8());
    const QByteArray k2 = UploadCrypto::hmacSHA256(k1, input.region.toUtf8());
    const QByteArray k3 = UploadCrypto::hmacSHA256(k2, "s3");
    const QByteArray k4 = UploadCrypto::hmacSHA256(k3, "aws4_request");
    const QString signature = UploadCrypto::hex(UploadCrypto::hmacSHA256(k4, stringToSign(input).toUtf8()));
    return QStringLiteral("AWS4-HMAC-SHA256 Credential=") + input.accessKeyId + u'/' + scope(input)
        + QStringLiteral(", SignedHeaders=") + signedHeaders + QStringLiteral(", Signature=") + signature;
}

} // namespace AWSV4Signer
