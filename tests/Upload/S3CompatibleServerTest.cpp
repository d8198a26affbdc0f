/*
 * Uploads through the S3 and R2 uploaders to local servers and checks what arrives, what link
 * comes back and what is refused. The first test talks to a separate node process that stores
 * objects and verifies signatures; the next two use a loopback server that records each request,
 * so that its target and headers can be compared exactly. Amazon's and Cloudflare's host names are
 * routed to local ports, which lets the uploaders build their real addresses. The last test needs
 * no server, as its configurations must fail before start() returns.
 */
#include "UploadLoopback.h"

#include "Upload/AWSV4Signer.h"
#include "Upload/R2Uploader.h"
#include "Upload/S3Uploader.h"
#include "Upload/UploadProviderKind.h"
#include "Utilities/Localizer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTimeZone>

namespace {

// The pinned S3-compatible server (npm, installed by scripts/install-deps)
// over TLS from the test's own authority; it checks every signature.
class S3CompatibleServer {
public:
    // Does not throw: each way of failing sets error_ and leaves port_ at 0, which is what a test
    // has to check before using the server.
    explicit S3CompatibleServer(const TestSupport::TestCertificateAuthority& authority)
    {
        const QString modules = QStringLiteral(VISTEL_NODE_MODULES);
        // Looked for first, so that a missing installation is reported as such and not as a node
        // process that ended early.
        if (!QDir(modules + QStringLiteral("/@20minutes/s3rver")).exists()) {
            error_ = "the S3-compatible server is not installed: run scripts/install-deps";
            return;
        }
        // The arguments go by position: modules, data directory, key, certificate and the buckets
        // as one comma-separated list, a plain name and a dotted one.
        node_.start(QStringLiteral("node"),
            { QStringLiteral(VISTEL_TEST_SOURCE_DIR "/tests/Upload/s3rver-launch.js"), modules, data_.path(),
                authority.serverKeyPath(), authority.serverCertificatePath(), QStringLiteral("shots,my.shots") });
        if (!node_.waitForStarted(10000)) {
            error_ = "node did not start";
            return;
        }
        // Waits for a whole line or for the end of the process. A server that dies at startup thus
        // ends the wait at once instead of using up the time limit.
        if (!TestSupport::waitUntil(
                [this] { return node_.canReadLine() || node_.state() != QProcess::Running; }, 30000)) {
            error_ = "the server did not report its port";
            return;
        }
        // The first line is the port. toInt() gives 0 for an empty line or other text, so a failed
        // start and an unreadable answer take the same path, with the process's error output as
        // the explanation.
        port_ = node_.readLine().trimmed().toInt();
        if (port_ == 0) {
            error_ = "the server failed: " + node_.readAllStandardError().toStdString();
        }
    }
    ~S3CompatibleServer()
    {
        // Closes the process's standard input and gives it time to end by itself; killing it is
        // the fallback. Both branches wait, so the process is not left running behind the test.
        node_.closeWriteChannel();
        if (!node_.waitForFinished(5000)) {
            node_.kill();
            node_.waitForFinished(5000);
        }
    }

    int port() const { return port_; }
    const std::string& error() const { return error_; }

private:
    // Declared before node_ and so destroyed after it: the directory is still there while the
    // process object is being torn down.
    QTemporaryDir data_;
    QProcess node_;
    int port_ = 0;
    std::string error_;
};

QByteArray fetch(const QUrl& url, const QSslCertificate& authority, int* status)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // The test's authority is added to the default ones and verification stays on, so a
    // certificate that does not name the requested host still fails.
    ssl.addCaCertificate(authority);
    request.setSslConfiguration(ssl);
    QNetworkReply* reply = manager.get(request);
    TestSupport::waitUntil([reply] { return reply->isFinished(); }, 20000);
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // When no HTTP answer came, the status above is 0. An empty body alone therefore proves
    // nothing, and callers check the status as well.
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

// Repeatable bytes without a short period. The first term repeats every 256 bytes in its low byte,
// and the shift changes it from one block to the next: byte 0 is 0, while byte 256 is 0 ^ 1 = 1. A
// lost or swapped block shows up in the comparison.
QByteArray testBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) {
        bytes[i] = char((i * 131) ^ (i >> 8));
    }
    return bytes;
}

} // namespace

TEST(S3CompatibleServer, StoresSignedUploadsAndRefusesAWrongSecret)
{
    const QString s3Host = QStringLiteral("shots.s3.us-east-1.amazonaws.com");
    const QString s3Regional = QStringLiteral("s3.us-east-1.amazonaws.com");
    const QString r2Host = QStringLiteral("0123abcd.r2.cloudflarestorage.com");
    // The certificate has to name every host a client will ask for: the three routed ones and the
    // plain address that fetch() uses.
    TestSupport::TestCertificateAuthority authority({ QStringLiteral("127.0.0.1"), s3Host, s3Regional, r2Host });
    ASSERT_TRUE(authority.isValid()) << str(authority.error());
    S3CompatibleServer server(authority);
    ASSERT_NE(server.port(), 0) << server.error();
    // From here the uploaders' requests to these hosts end at the local port, verified against the
    // test's authority.
    UploadLoopback::routeHosts({ s3Host, s3Regional, r2Host }, server.port(), { authority.authority() });

    const QByteArray bytes = testBytes(300000);
    // With an endpoint set, the bucket becomes the first path segment instead of part of the host.
    // The slashes around "/2024/" must not lead to empty segments.
    ProviderConfig s3 { UploadProviderKind::s3,
        { { "accessKeyId", "S3RVER" }, { "secretAccessKey", "S3RVER" }, { "bucket", "shots" },
            { "region", "us-east-1" }, { "endpoint", QStringLiteral("127.0.0.1:%1").arg(server.port()) },
            { "path", "/2024/" } } };
    UploadRun stored;
    stored.start(UploadProviderKinds::uploaderType(UploadProviderKind::s3), UploadBody::fromData(bytes),
        QStringLiteral("a b/ü+=.png"), s3);
    ASSERT_TRUE(stored.wait());
    ASSERT_FALSE(stored.error()) << str(stored.error()->description());
    const QUrl link = stored.url();
    // The slash in the name stays a separator, while the blank becomes %20, the ü its two UTF-8
    // bytes %C3%BC, the plus %2B and the equals sign %3D.
    EXPECT_EQ(link.toString(QUrl::FullyEncoded),
        QStringLiteral("https://127.0.0.1:%1/shots/2024/a%20b/%C3%BC%2B%3D.png").arg(server.port()));
    int status = 0;
    // Reading through the returned link shows that it names the key under which the object was
    // really stored.
    EXPECT_EQ(fetch(link, authority.authority(), &status), bytes);
    EXPECT_EQ(status, 200);

    // A dotted bucket on Amazon's regional host, under a prefix with dot segments.
    const ProviderConfig dotted { UploadProviderKind::s3,
        { { "accessKeyId", "S3RVER" }, { "secretAccessKey", "S3RVER" }, { "bucket", "my.shots" },
            { "region", "us-east-1" }, { "path", "2024/./old/../new" } } };
    // A dotted bucket would add labels to the host name that a wildcard certificate does not
    // cover, so it goes into the path. In the prefix the single dot drops out and "old/.."
    // cancels, which leaves 2024/new.
    UploadRun dottedRun;
    dottedRun.start(UploadProviderKinds::uploaderType(UploadProviderKind::s3), UploadBody::fromData(bytes),
        QStringLiteral("Screen shot ü+=.png"), dotted);
    ASSERT_TRUE(dottedRun.wait());
    ASSERT_FALSE(dottedRun.error()) << str(dottedRun.error()->description());
    EXPECT_EQ(dottedRun.url().toString(QUrl::FullyEncoded),
        QStringLiteral("https://s3.us-east-1.amazonaws.com/my.shots/2024/new/Screen%20shot%20%C3%BC%2B%3D.png"));
    // fetch() does not use the uploaders' routes, so the object is read from the server's own
    // address under the same path.
    EXPECT_EQ(fetch(QUrl(QStringLiteral("https://127.0.0.1:%1/my.shots/2024/new/Screen%20shot%20%C3%BC%2B%3D.png")
                             .arg(server.port())),
                  authority.authority(), &status),
        bytes);
    EXPECT_EQ(status, 200);

    // Nothing but the secret differs from the first upload that succeeded, so the refusal can come
    // from the signature alone.
    s3.fields[QStringLiteral("secretAccessKey")] = QStringLiteral("wrong");
    UploadRun refused;
    refused.start(UploadProviderKinds::uploaderType(UploadProviderKind::s3), UploadBody::fromData(bytes),
        QStringLiteral("refused.png"), s3);
    ASSERT_TRUE(refused.wait());
    ASSERT_TRUE(refused.error());
    EXPECT_EQ(refused.error()->kind(), UploadError::Kind::server);
    EXPECT_EQ(refused.error()->statusCode(), 403);
    // The server's own XML answer must reach the error detail, as it holds the reason; the status
    // 403 does not tell a wrong signature from other refusals.
    EXPECT_TRUE(refused.error()->detail().startsWith(QStringLiteral("<?xml"))) << str(refused.error()->detail());
    EXPECT_TRUE(refused.error()->detail().contains(QStringLiteral("SignatureDoesNotMatch")));

    // R2's published host, routed to the same server.
    const ProviderConfig r2 { UploadProviderKind::r2,
        { { "accessKeyId", "S3RVER" }, { "secretAccessKey", "S3RVER" }, { "bucket", "shots" },
            { "accountId", "https://0123abcd.r2.cloudflarestorage.com/" }, { "customUrl", "pub.example.com/" } } };
    // The account id is given as a whole address and has to be cut down to its first label. The
    // body is empty, which must still create an object.
    UploadRun viaR2;
    viaR2.start(UploadProviderKinds::uploaderType(UploadProviderKind::r2), UploadBody::fromData(QByteArray()),
        QStringLiteral("empty.png"), r2);
    ASSERT_TRUE(viaR2.wait());
    ASSERT_FALSE(viaR2.error()) << str(viaR2.error()->description());
    // The custom address gets https and loses its trailing slash, and the bucket does not appear
    // in the link.
    EXPECT_EQ(viaR2.url().toString(), QStringLiteral("https://pub.example.com/empty.png"));
    EXPECT_EQ(fetch(QUrl(QStringLiteral("https://127.0.0.1:%1/shots/empty.png").arg(server.port())),
                  authority.authority(), &status),
        QByteArray());
    // This is the real proof for the empty object, since a failed fetch would also return an empty
    // body.
    EXPECT_EQ(status, 200);
    // The routes are shared by the whole process; left in place they would send later uploads to a
    // server that is about to stop.
    UploadTransportSettings::setShared({});
}

TEST(S3Uploader, VirtualHostedRequestsGoToTheBucketsRegionalHost)
{
    const QString host = QStringLiteral("shots.s3.eu-west-1.amazonaws.com");
    UploadLoopback loopback({ host }, [](const UploadTestServer::Request&) { return UploadTestServer::Reply {}; });
    ASSERT_TRUE(loopback.isValid()) << str(loopback.error());
    // The custom address shapes the link alone, and its http is kept. The upload itself still goes
    // to the bucket's own host.
    const ProviderConfig config { UploadProviderKind::s3,
        { { "accessKeyId", "AKIA" }, { "secretAccessKey", "s" }, { "bucket", "shots" }, { "region", "eu-west-1" },
            { "customUrl", "http://cdn.example.com" } } };
    UploadRun run;
    run.start(UploadProviderKinds::uploaderType(UploadProviderKind::s3), UploadBody::fromData("body"),
        QStringLiteral("a b.png"), config, QStringLiteral("image/PNG"));
    ASSERT_TRUE(run.wait());
    ASSERT_FALSE(run.error()) << str(run.error()->description());
    EXPECT_EQ(run.url().toString(QUrl::FullyEncoded), QStringLiteral("http://cdn.example.com/a%20b.png"));
    // value(0) gives an empty request when none arrived, so the checks below fail one by one
    // instead of reading past the end.
    const auto request = loopback.server().requests().value(0);
    // The bucket is already in the host name, so the target holds just the key.
    EXPECT_EQ(request.target, "/a%20b.png");
    EXPECT_EQ(request.header("host"), host.toUtf8());
    // Passed on with its capitals. The content type is part of the signature, so the value sent
    // must be the value signed, letter for letter.
    EXPECT_EQ(request.header("content-type"), "image/PNG");
    EXPECT_EQ(
        request.header("x-amz-content-sha256"), QCryptographicHash::hash("body", QCryptographicHash::Sha256).toHex());
    // The credential is checked in two pieces around the date, which changes with the day of the
    // run.
    EXPECT_TRUE(request.header("authorization").startsWith("AWS4-HMAC-SHA256 Credential=AKIA/"));
    EXPECT_TRUE(request.header("authorization")
                    .contains("/eu-west-1/s3/aws4_request, "
                              "SignedHeaders=content-type;host;x-amz-content-sha256;x-amz-date, Signature="));
    const QList<QByteArray> names = request.headerNames();
    const QList<QByteArray> ours { "Host", "X-Amz-Date", "X-Amz-Content-Sha256", "Content-Type", "Content-Length",
        "Authorization" };
    // Compares just the first six names and their order; the network library may append headers of
    // its own.
    EXPECT_EQ(names.mid(0, ours.size()), ours);
}

TEST(S3Uploader, DottedBucketsGoByPathOnTheRegionalHostWithDotSegmentsResolved)
{
    const QString host = QStringLiteral("s3.eu-west-1.amazonaws.com");
    UploadLoopback loopback({ host }, [](const UploadTestServer::Request&) { return UploadTestServer::Reply {}; });
    ASSERT_TRUE(loopback.isValid()) << str(loopback.error());
    // The prefix resolves to 2024/x: the single dot drops out, "y/.." cancels, and the outer
    // slashes go.
    const ProviderConfig config { UploadProviderKind::s3,
        { { "accessKeyId", "AKIA" }, { "secretAccessKey", "s3 secret" }, { "bucket", "my.shots" },
            { "region", "eu-west-1" }, { "path", "/2024/./y/../x/" } } };
    UploadRun run;
    run.start(UploadProviderKinds::uploaderType(UploadProviderKind::s3), UploadBody::fromData("body"),
        QStringLiteral("Screen shot ü+=.png"), config, QStringLiteral("image/png"));
    ASSERT_TRUE(run.wait());
    ASSERT_FALSE(run.error()) << str(run.error()->description());
    // One spelling serves for the link, the request target and the signer's input below. If any of
    // them were encoded differently, the server would compute another signature or the link would
    // miss the object.
    const QString path = QStringLiteral("/my.shots/2024/x/Screen%20shot%20%C3%BC%2B%3D.png");
    EXPECT_EQ(run.url().toString(QUrl::FullyEncoded), QStringLiteral("https://") + host + path);
    const auto request = loopback.server().requests().value(0);
    EXPECT_EQ(request.target, path.toUtf8());
    EXPECT_EQ(request.header("host"), host.toUtf8());

    // Worked once by hand from the published Signature Version 4 algorithm (python3 hashlib/hmac) for
    // this host and path, payload "body", content type image/png, 2026-12-17 06:00:00 UTC, secret
    // "s3 secret", region eu-west-1.
    const AWSV4Signer::Input input { host, path, QStringLiteral("eu-west-1"), QStringLiteral("AKIA"),
        QStringLiteral("s3 secret"), QStringLiteral("image/png"),
        QString::fromLatin1(QCryptographicHash::hash("body", QCryptographicHash::Sha256).toHex()),
        QDateTime(QDate(2026, 12, 17), QTime(6, 0), QTimeZone::utc()) };
    EXPECT_EQ(AWSV4Signer::authorization(input),
        QStringLiteral("AWS4-HMAC-SHA256 Credential=AKIA/20261217/eu-west-1/s3/aws4_request, "
                       "SignedHeaders=content-type;host;x-amz-content-sha256;x-amz-date, "
                       "Signature=83aeb969ec29b223c52830e3ec6576231bbaf035a8b82ea5da39e94b64f83b57"));
}

TEST(S3Uploader, ConfigurationsThatNameAnotherHostAreRefusedBeforeSending)
{
    // Valid as it stands. Each case replaces one field, so the refusal is due to that field.
    const ProviderConfig base { UploadProviderKind::s3,
        { { "accessKeyId", "k" }, { "secretAccessKey", "s" }, { "bucket", "shots" }, { "region", "us-east-1" } } };
    struct Case {
        QString field;
        QString value;
        QString detail;
    };
    // Bucket and region become part of the host name, where a "#" or "/" would end it early: with
    // "evil.example.com#" the rest of Amazon's name would turn into a fragment and the request
    // would go elsewhere. The endpoint cases add user info, a base path and a query to what may be
    // a host and port.
    const std::vector<Case> cases {
        { "bucket", "evil.example.com#", "bad bucket or region" },
        { "bucket", "a/b", "bad bucket or region" },
        { "bucket", "a..b", "bad bucket or region" },
        { "region", "x.evil.example/", "bad bucket or region" },
        { "endpoint", "user@minio.local:9000", "bad endpoint" },
        { "endpoint", "http://minio.local/base", "bad endpoint" },
        { "endpoint", "minio.local?x=1", "bad endpoint" },
    };
    for (const Case& c : cases) {
        ProviderConfig config = base;
        config.fields.insert(c.field, c.value);
        UploadRun run;
        run.start(UploadProviderKinds::uploaderType(UploadProviderKind::s3), UploadBody::fromData("x"),
            QStringLiteral("a.png"), config);
        // The error must be there when start() returns, with no wait for the network. It is an
        // ASSERT because the next lines dereference the error.
        ASSERT_TRUE(run.completedBeforeReturn) << str(c.value);
        EXPECT_EQ(run.error()->kind(), UploadError::Kind::invalidConfig);
        EXPECT_EQ(run.error()->detail(), c.detail) << str(c.value);
    }
    // The account id is a single label of the host name, so a dot in it is refused.
    ProviderConfig r2 { UploadProviderKind::r2,
        { { "accessKeyId", "k" }, { "secretAccessKey", "s" }, { "bucket", "shots" }, { "accountId", "a.b" } } };
    UploadRun run;
    run.start(UploadProviderKinds::uploaderType(UploadProviderKind::r2), UploadBody::fromData("x"),
        QStringLiteral("a.png"), r2);
    ASSERT_TRUE(run.completedBeforeReturn);
    EXPECT_EQ(run.error()->detail(), QStringLiteral("bad account id or bucket"));
    // Blanks, the scheme, R2's domain and repeated trailing slashes are all stripped from the
    // account id.
    EXPECT_EQ(R2Uploader::accountId(QStringLiteral(" https://0123abcd.r2.cloudflarestorage.com// ")),
        QStringLiteral("0123abcd"));

    // The same rule for two other providers. Aliyun refuses the dotted bucket "a.b", where S3
    // would move it into the path.
    const std::vector<ProviderConfig> otherHosts {
        { UploadProviderKind::aliyun,
            { { "accessKeyId", "k" }, { "accessKeySecret", "s" }, { "bucket", "shots" },
                { "area", "evil.example/x" } } },
        { UploadProviderKind::aliyun,
            { { "accessKeyId", "k" }, { "accessKeySecret", "s" }, { "bucket", "a.b" },
                { "area", "oss-cn-hangzhou" } } },
        { UploadProviderKind::tencent,
            { { "secretId", "k" }, { "secretKey", "s" }, { "bucket", "shots" }, { "region", "x.evil.example#" } } },
    };
    for (const ProviderConfig& config : otherHosts) {
        UploadRun refused;
        refused.start(
            UploadProviderKinds::uploaderType(config.kind), UploadBody::fromData("x"), QStringLiteral("a.png"), config);
        ASSERT_TRUE(refused.completedBeforeReturn);
        EXPECT_EQ(refused.error()->kind(), UploadError::Kind::invalidConfig);
        // One check serves two providers, so it compares just the beginning of the message.
        EXPECT_TRUE(refused.error()->detail().startsWith(QStringLiteral("bad bucket or")))
            << str(refused.error()->detail());
    }

    ProviderConfig missing = base;
    missing.fields.remove(QStringLiteral("region"));
    // validate() finds the gap without starting an upload and names the missing field in its
    // message.
    EXPECT_EQ(UploadProviderKinds::uploaderType(UploadProviderKind::s3).validate(missing),
        Localizer::string(QStringLiteral("missingField")).arg(QStringLiteral("region")));
}
