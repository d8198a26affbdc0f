/*
 * Plays the server side of Aliyun OSS, Tencent COS and Qiniu: each checker works out the signature
 * anew from the request as it arrived and compares it with the one sent. A test starts an upload
 * to a loopback server with such a checker as its handler, so a wrong signature comes back as a
 * refusal and the run ends in an error. It then compares the recorded request and the returned
 * link. A key that is encoded one way in the address and signed another way is caught as well,
 * because the checkers start from the received target. Signatures and policies that depend on the
 * clock are also tested directly with fixed times.
 */
#include "UploadLoopback.h"

#include "Upload/AliyunOSSUploader.h"
#include "Upload/CustomHTTPUploader.h"
#include "Upload/QiniuUploader.h"
#include "Upload/TencentCOSUploader.h"
#include "Upload/UploadProviderKind.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QTimeZone>
#include <QUrl>

namespace {

// This name and the target below belong together and have to be changed together. The slash stays
// a separator; the blank, the ü, the plus and the equals sign are percent-encoded.
const QString awkwardName = QStringLiteral("a b/ü+=.png");
const QByteArray awkwardTarget = "/a%20b/%C3%BC%2B%3D.png";
// The eight-byte PNG signature and 5000 bytes of filler, 5008 in all. The length is given because
// the signature is binary.
const QByteArray pngBytes = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(5000, 'p');

// Takes the key first, as the providers' formulas do, while Qt's function wants the message first.
// The result is the raw 20 bytes; each caller picks hex or Base64, and that choice is part of the
// signature.
QByteArray hmacSha1(const QByteArray& key, const QByteArray& message)
{
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha1);
}

// The names in `expected` appear in this order among those sent.
bool inOrder(const QList<QByteArray>& sent, const QList<QByteArray>& expected)
{
    // Counts how many expected names have been found so far; other headers in between are skipped.
    // With Date and Authorization expected, the headers Host, Date, Authorization take it to 2,
    // but Authorization before Date stops it at 1.
    qsizetype at = 0;
    for (const QByteArray& name : sent) {
        // The bound is tested first, since the index equals the size once all names are found and
        // more headers follow.
        if (at < expected.size() && name.compare(expected[at], Qt::CaseInsensitive) == 0) {
            ++at;
        }
    }
    return at == expected.size();
}

// The reason names the check that failed, so the uploader's error can tell a bad signature from
// wrong headers or fields.
UploadTestServer::Reply refuse(const QByteArray& why)
{
    return { 403, "<Error><Code>SignatureDoesNotMatch</Code><Message>" + why + "</Message></Error>", {} };
}

// What an OSS server checks of a PUT.
UploadTestServer::Reply checkOss(const UploadTestServer::Request& request, const QByteArray& bucket,
    const QByteArray& keyId, const QByteArray& secret)
{
    const QByteArray date = request.header("date");
    const QDateTime sent = QLocale::c().toDateTime(QString::fromLatin1(date), "ddd, dd MMM yyyy HH:mm:ss 'GMT'");
    if (!sent.isValid() || std::abs(sent.toSecsSinceEpoch() - QDateTime::currentSecsSinceEpoch()) > 60) {
        return refuse("date " + date);
    }
    // OSS signs the key as stored, not as sent. The leading slash is dropped and the escapes are
    // decoded, so an uploader that signed the encoded form would be refused here.
    const QByteArray key = QByteArray::fromPercentEncoding(request.target.mid(1));
    // The empty second line is the place of Content-MD5, which is not sent. The ACL header and the
    // bucket with its key close the text, so a change to either breaks the signature.
    const QByteArray toSign = "PUT\n\n" + request.header("content-type") + "\n" + date
        + "\nx-oss-object-acl:public-read\n/" + bucket + "/" + key;
    if (request.header("authorization") != "OSS " + keyId + ":" + hmacSha1(secret, toSign).toBase64()) {
        return refuse("signature");
    }
    // The ACL is part of the signed text and must also be sent as a header with the same value.
    if (request.header("x-oss-object-acl") != "public-read"
        || !inOrder(request.headerNames(),
            { "Date", "Authorization", "Content-Type", "Content-Length", "Host", "x-oss-object-acl" })) {
        return refuse("headers");
    }
    return { 200, {}, {} };
}

// What a COS server checks of a PUT.
UploadTestServer::Reply checkCos(
    const UploadTestServer::Request& request, const QByteArray& secretId, const QByteArray& secretKey)
{
    QMap<QByteArray, QByteArray> fields;
    for (const QByteArray& pair : request.header("authorization").split('&')) {
        // Splits at the first equals sign, so a value may contain further ones.
        const qsizetype equals = pair.indexOf('=');
        fields.insert(pair.left(equals), pair.mid(equals + 1));
    }
    const QList<QByteArray> times = fields.value("q-key-time").split(';');
    const qint64 start = times.value(0).toLongLong();
    // A key time is "start;end" in seconds, for example 1700000000;1700003600, and must span
    // exactly an hour that starts now, give or take a minute. The two list fields must be present
    // even though they are empty.
    if (times.size() != 2 || times.value(1).toLongLong() != start + 3600
        || std::abs(start - QDateTime::currentSecsSinceEpoch()) > 60
        || fields.value("q-sign-time") != fields.value("q-key-time") || fields.value("q-ak") != secretId
        || fields.value("q-sign-algorithm") != "sha1" || !fields.contains("q-header-list")
        || !fields.contains("q-url-param-list")) {
        return refuse("fields");
    }
    const QByteArray keyTime = fields.value("q-key-time");
    // COS signs in two steps: the secret signs the key time, and the hex text of that result, not
    // its raw bytes, is the key for the second step.
    const QByteArray signKey = hmacSha1(secretKey, keyTime).toHex();
    // The method is in lower case and the path decoded. The two empty lines stand for parameters
    // and headers, in keeping with the empty lists in the authorization.
    const QByteArray httpString = "put\n" + QByteArray::fromPercentEncoding(request.target) + "\n\n\n";
    const QByteArray toSign
        = "sha1\n" + keyTime + "\n" + QCryptographicHash::hash(httpString, QCryptographicHash::Sha1).toHex() + "\n";
    if (fields.value("q-signature") != hmacSha1(signKey, toSign).toHex()) {
        return refuse("signature");
    }
    if (!inOrder(request.headerNames(), { "Authorization", "Content-Type", "Content-Length", "Host" })) {
        return refuse("headers");
    }
    return { 200, {}, {} };
}

struct FormPart {
    QByteArray disposition;
    QByteArray contentType;
    QByteArray value;
};

// Splits a multipart body into its parts. A body without its closing boundary gives an empty list,
// so callers check the number of parts before using them.
QList<FormPart> parseForm(const UploadTestServer::Request& request, QByteArray* boundaryOut = nullptr)
{
    const QByteArray type = request.header("content-type");
    // Takes everything after "boundary=", nine characters, so the boundary has to be unquoted and
    // the last parameter.
    const QByteArray boundary = type.mid(type.indexOf("boundary=") + 9);
    if (boundaryOut) {
        *boundaryOut = boundary;
    }
    QList<FormPart> parts;
    const QByteArray body = request.body;
    if (!body.endsWith("--" + boundary + "--\r\n")) {
        return {};
    }
    qsizetype at = 0;
    // Matches just the openings of parts: the closing boundary is followed by two dashes instead
    // of a line break, which ends the loop.
    const QByteArray delimiter = "--" + boundary + "\r\n";
    while ((at = body.indexOf(delimiter, at)) >= 0) {
        at += delimiter.size();
        const qsizetype headEnd = body.indexOf("\r\n\r\n", at);
        const QList<QByteArray> lines = body.mid(at, headEnd - at).split('\n');
        FormPart part;
        for (QByteArray line : lines) {
            // Splitting at the line feed leaves the carriage return on each line; trimming removes
            // it.
            line = line.trimmed();
            if (line.startsWith("Content-Disposition: ")) {
                part.disposition = line.mid(21);
            } else if (line.startsWith("Content-Type: ")) {
                part.contentType = line.mid(14);
            }
        }
        // The line break before a boundary belongs to the delimiter. Searching for it together
        // with the dashes keeps it out of the value, so file contents can be compared byte for
        // byte.
        const qsizetype next = body.indexOf("\r\n--" + boundary, headEnd + 4);
        part.value = body.mid(headEnd + 4, next - headEnd - 4);
        parts.append(part);
        // Points at that line break; the next search finds the delimiter two bytes further on.
        at = next;
    }
    return parts;
}

// The upload of the awkward name went through as one PUT to the host, and
// the link is the request's address.
void expectAwkwardPut(UploadLoopback& loopback, UploadRun& run, const QString& host)
{
    // A failed ASSERT leaves this helper, not the test that called it, which then goes on with its
    // own checks.
    ASSERT_TRUE(run.wait());
    ASSERT_FALSE(run.error()) << str(run.error()->description());
    const auto request = loopback.server().requests().value(0);
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.target, awkwardTarget);
    EXPECT_EQ(request.header("host"), host.toUtf8());
    EXPECT_EQ(request.body, pngBytes);
    EXPECT_EQ(run.url().toString(QUrl::FullyEncoded), QStringLiteral("https://") + host + awkwardTarget);
}

} // namespace

TEST(AliyunOSSUploader, SignsTheServersWayAndLinksTheEncodedKey)
{
    const QString host = QStringLiteral("shots.oss-cn-hangzhou.aliyuncs.com");
    UploadLoopback loopback(
        { host }, [](const UploadTestServer::Request& r) { return checkOss(r, "shots", "LTAIkey", "oss secret"); });
    ASSERT_TRUE(loopback.isValid()) << str(loopback.error());
    // The blanks around the key id must go, as the checker expects it without them. The area is
    // given as a whole address and has to shrink to oss-cn-hangzhou to form the right host.
    const ProviderConfig config { UploadProviderKind::aliyun,
        { { "accessKeyId", " LTAIkey " }, { "accessKeySecret", "oss secret" }, { "bucket", "shots" },
            { "area", "https://oss-cn-hangzhou.aliyuncs.com/" } } };
    UploadRun run;
    run.start(UploadProviderKinds::uploaderType(UploadProviderKind::aliyun), UploadBody::fromData(pngBytes),
        awkwardName, config);
    expectAwkwardPut(loopback, run, host);
    // Progress has to be reported at least once and may not end above 1.0, and the completion has
    // to come exactly once.
    ASSERT_FALSE(run.progress.empty());
    EXPECT_LE(run.progress.back(), 1.0);
    EXPECT_EQ(run.completions, 1);
}

TEST(AliyunOSSUploader, WrongSecretIsTheServersRefusalAndCustomLinksKeepTheirForm)
{
    const QString host = QStringLiteral("shots.oss-cn-hangzhou.aliyuncs.com");
    UploadLoopback loopback(
        { host }, [](const UploadTestServer::Request& r) { return checkOss(r, "shots", "LTAIkey", "oss secret"); });
    ASSERT_TRUE(loopback.isValid()) << str(loopback.error());
    // Starts with the wrong secret. Both runs share one server, so the refused request has index 0
    // and the accepted one index 1.
    ProviderConfig config { UploadProviderKind::aliyun,
        { { "accessKeyId", "LTAIkey" }, { "accessKeySecret", "wrong" }, { "bucket", "shots" },
            { "area", "oss-cn-hangzhou" }, { "path", "/shots/2024/" }, { "customUrl", "cdn.example.com//" } } };
    const UploaderProtocol& oss = UploadProviderKinds::uploaderType(UploadProviderKind::aliyun);
    UploadRun refused;
    refused.start(oss, UploadBody::fromData(pngBytes), QStringLiteral("x.png"), config);
    ASSERT_TRUE(refused.wait());
    ASSERT_TRUE(refused.error());
    EXPECT_EQ(refused.error()->kind(), UploadError::Kind::server);
    EXPECT_EQ(refused.error()->statusCode(), 403);
    EXPECT_TRUE(refused.error()->detail().startsWith(QStringLiteral("<Error><Code>SignatureDoesNotMatch")));

    config.fields[QStringLiteral("accessKeySecret")] = QStringLiteral("oss secret");
    UploadRun stored;
    stored.start(oss, UploadBody::fromData(pngBytes), QStringLiteral("x.png"), config);
    ASSERT_TRUE(stored.wait());
    ASSERT_FALSE(stored.error()) << str(stored.error()->description());
    EXPECT_EQ(loopback.server().requests().value(1).target, "/shots/2024/x.png");
    // The custom address is taken as written: no scheme is added and the double slash stays.
    EXPECT_EQ(stored.url().toString(QUrl::FullyEncoded), QStringLiteral("cdn.example.com//shots/2024/x.png"));
}

TEST(TencentCOSUploader, SignsTheServersWayWithAnHourOfKeyTime)
{
    const QString host = QStringLiteral("shots-1250000000.cos.ap-guangzhou.myqcloud.com");
    UploadLoopback loopback(
        { host }, [](const UploadTestServer::Request& r) { return checkCos(r, "AKID", "cos secret"); });
    ASSERT_TRUE(loopback.isValid()) << str(loopback.error());
    // The line break at the end of the secret must be trimmed before signing, or the checker,
    // which knows it without one, would refuse the request.
    ProviderConfig config { UploadProviderKind::tencent,
        { { "secretId", "AKID" }, { "secretKey", "cos secret\n" }, { "bucket", "shots-1250000000" },
            { "region", "ap-guangzhou" } } };
    UploadRun run;
    run.start(UploadProviderKinds::uploaderType(UploadProviderKind::tencent), UploadBody::fromData(pngBytes),
        awkwardName, config);
    expectAwkwardPut(loopback, run, host);

    // The same upload with another secret must fail, which also shows that the checker does tell
    // signatures apart.
    config.fields[QStringLiteral("secretKey")] = QStringLiteral("other");
    UploadRun refused;
    refused.start(UploadProviderKinds::uploaderType(UploadProviderKind::tencent), UploadBody::fromData(pngBytes),
        awkwardName, config);
    ASSERT_TRUE(refused.wait());
    ASSERT_TRUE(refused.error());
    EXPECT_EQ(refused.error()->statusCode(), 403);
}

TEST(TencentCOSUploader, SignatureMatchesOneComputedByHandForAnAwkwardName)
{
    // Worked once by hand from the provider's published algorithm (python3 hmac/hashlib): sign key =
    // hex(HMAC-SHA1("cos secret", key time)); HTTP string = "put\n/<key as stored>\n\n\n"; string to
    // sign = "sha1\n<key time>\n<hex SHA-1 of the HTTP string>\n"; signature = hex(HMAC-SHA1(sign key, it)).
    const QString keyTime = QStringLiteral("1700000000;1700003600");
    // The key is handed over decoded and without its leading slash, which appears in the signed
    // text.
    EXPECT_EQ(TencentCOSUploader::authorization(QStringLiteral("AKID"), QStringLiteral("cos secret"), keyTime,
                  QStringLiteral("2024/Screen shot ü+=.png")),
        QStringLiteral(
            "q-sign-algorithm=sha1&q-ak=AKID&q-sign-time=1700000000;1700003600&q-key-time=1700000000;"
            "1700003600&q-header-list=&q-url-param-list=&q-signature=f9145367f4621d634b65f5647f2e75de4de94320"));
}

TEST(QiniuUploader, PostsKeyTokenAndFileWithAFreshBoundaryToTheRegionsEndpoint)
{
    const QStringList hosts { QStringLiteral("upload.qiniup.com"), QStringLiteral("upload-z1.qiniup.com") };
    // Answers as Qiniu's upload endpoint would: 400 when the form does not have exactly three
    // parts, 401 when the token does not hold, and otherwise JSON with the stored key.
    UploadLoopback loopback(hosts, [](const UploadTestServer::Request& r) -> UploadTestServer::Reply {
        const QList<FormPart> parts = parseForm(r);
        if (parts.size() != 3) {
            return { 400, R"({"error":"form"})", {} };
        }
        // A token is access key, signature and encoded policy, joined by colons. The signature
        // covers the encoded policy text, so it is checked against that part and not against the
        // decoded JSON.
        const QList<QByteArray> token = parts[1].value.split(':');
        const QByteArray policyText = QByteArray::fromBase64(token.value(2), QByteArray::Base64UrlEncoding);
        const QJsonObject policy = QJsonDocument::fromJson(policyText).object();
        const qint64 deadline = policy.value("deadline").toInteger();
        // The scope ties the token to one bucket and one key, so it must match the key in the
        // form's first part. The deadline has to lie an hour ahead, give or take a minute.
        if (token.value(0) != "QAK"
            || token.value(1) != hmacSha1("qiniu secret", token.value(2)).toBase64(QByteArray::Base64UrlEncoding)
            || policy.value("scope").toString() != "shots:" + QString::fromUtf8(parts[0].value)
            || std::abs(deadline - 3600 - QDateTime::currentSecsSinceEpoch()) > 60) {
            return { 401, R"({"error":"bad token"})", {} };
        }
        // The answer names a key other than the one sent, so the links below show that they are
        // built from the answer.
        const QJsonObject answer { { "key", "stored/" + QString::fromUtf8(parts[0].value) }, { "hash", "Fh" } };
        return { 200, QJsonDocument(answer).toJson(QJsonDocument::Compact), {} };
    });
    ASSERT_TRUE(loopback.isValid()) << str(loopback.error());
    // The region is written "Z1", yet must lead to the lower-case host upload-z1. The domain
    // brings its own scheme and a trailing slash.
    ProviderConfig config { UploadProviderKind::qiniu,
        { { "accessKey", "QAK" }, { "secretKey", "qiniu secret" }, { "bucket", "shots" },
            { "domain", "http://img.example.com/" }, { "region", "Z1" } } };
    const UploaderProtocol& qiniu = UploadProviderKinds::uploaderType(UploadProviderKind::qiniu);
    UploadRun first;
    first.start(qiniu, UploadBody::fromData(pngBytes), QStringLiteral("my \"shot\".png"), config);
    ASSERT_TRUE(first.wait());
    ASSERT_FALSE(first.error()) << str(first.error()->description());
    // Without a region the upload goes to the general host, and a domain without a scheme gets
    // https.
    config.fields.remove(QStringLiteral("region"));
    config.fields[QStringLiteral("domain")] = QStringLiteral("img.example.com");
    UploadRun second;
    second.start(qiniu, UploadBody::fromData(pngBytes), QStringLiteral("a b.png"), config);
    ASSERT_TRUE(second.wait());
    ASSERT_FALSE(second.error()) << str(second.error()->description());

    const auto requests = loopback.server().requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].header("host"), "upload-z1.qiniup.com");
    EXPECT_EQ(requests[1].header("host"), "upload.qiniup.com");
    EXPECT_EQ(requests[0].method, "POST");
    // Kept from both requests, as each upload has to use a boundary of its own.
    QByteArray boundaries[2];
    for (int i = 0; i < 2; ++i) {
        const QList<FormPart> parts = parseForm(requests[i], &boundaries[i]);
        ASSERT_EQ(parts.size(), 3);
        EXPECT_EQ(parts[0].disposition, R"(form-data; name="key")");
        EXPECT_EQ(parts[1].disposition, R"(form-data; name="token")");
        EXPECT_EQ(parts[2].value, pngBytes);
        EXPECT_EQ(parts[2].contentType, "image/png");
        EXPECT_TRUE(boundaries[i].startsWith("----vistel-"));
    }
    EXPECT_NE(boundaries[0], boundaries[1]);
    // A quote inside the file name would end the quoted header value early, so it is sent as %22.
    EXPECT_EQ(parseForm(requests[0]).value(2).disposition, R"(form-data; name="file"; filename="my %22shot%22.png")");
    EXPECT_EQ(
        first.url().toString(QUrl::FullyEncoded), QStringLiteral("http://img.example.com/stored/my%20%22shot%22.png"));
    EXPECT_EQ(second.url().toString(QUrl::FullyEncoded), QStringLiteral("https://img.example.com/stored/a%20b.png"));
}

TEST(QiniuUploader, PolicyIsFrozenJsonWithoutBlanksAndTokensAreUrlSafe)
{
    // Compared as text, because the signature covers the exact characters: the order of the
    // members and the missing blanks count. The quotes in the key are escaped as JSON requires.
    EXPECT_EQ(QiniuUploader::putPolicy(QStringLiteral("shots"), QStringLiteral("a/\"b\".png"), 1700000000),
        QStringLiteral(R"({"scope":"shots:a/\"b\".png","deadline":1700000000})"));
    const QString token = QiniuUploader::uploadToken(QStringLiteral("ak"), QStringLiteral("sk"),
        QiniuUploader::putPolicy(QStringLiteral("b"), QStringLiteral("?\?\?>>>.png"), 1700000000));
    const QStringList parts = token.split(u':');
    ASSERT_EQ(parts.size(), 3);
    // Skips the access key and checks the signature and the policy, the two encoded parts.
    for (const QString& part : parts.mid(1)) {
        EXPECT_FALSE(part.contains(u'+') || part.contains(u'/')) << str(part);
    }
    EXPECT_EQ(
        QiniuUploader::storedKey(R"({"key":"other.png"})", QStringLiteral("sent.png")), QStringLiteral("other.png"));
    // A key that is not text, or an answer that is not JSON, falls back to the key that was sent,
    // so a link can still be built.
    EXPECT_EQ(QiniuUploader::storedKey(R"({"key":7})", QStringLiteral("sent.png")), QStringLiteral("sent.png"));
    EXPECT_EQ(QiniuUploader::storedKey("not json", QStringLiteral("sent.png")), QStringLiteral("sent.png"));
}
