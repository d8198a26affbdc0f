#include "UploadLoopback.h"

#include "Upload/CustomHTTPUploader.h"
#include "Upload/UploadHTTPClient.h"
#include "Upload/UploadProviderKind.h"
#include "Platform/NetworkError.h"
#include "Utilities/Localizer.h"
#include "Utilities/NetworkErrorText.h"
#include "Utilities/SecretText.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

const UploaderProtocol& custom()
{
    return UploadProviderKinds::uploaderType(UploadProviderKind::custom);
}

ProviderConfig customConfig(const QString& endpoint, QMap<QString, QString> more = {})
{
    // QMap::insert replaces an existing value, so the endpoint argument wins over an "endpoint"
    // entry in the extra fields.
    more.insert(QStringLiteral("endpoint"), endpoint);
    return { UploadProviderKind::custom, more };
}

} // namespace

TEST(CustomHTTPUploader, EndpointsFileFieldsAndHeadersAreValidatedBeforeSending)
{
    const QString badEndpoint = Localizer::string(QStringLiteral("uploadCustomInvalidEndpoint"));
    const std::vector<std::pair<QString, bool>> endpoints {
        { "https://img.example.org/upload", true },
        { "HTTPS://img.example.org", true },
        { "http://localhost:8080/u", true },
        { "http://127.0.0.1/u", true },
        { "http://[::1]:9/u", true },
        { "http://img.example.org/u", false },
        { "http://127.0.0.2/u", false },
        { "ftp://img.example.org", false },
        { "https:///nohost", false },
        { "img.example.org/upload", false },
    };
    for (const auto& [endpoint, valid] : endpoints) {
        const auto message = custom().validate(customConfig(endpoint));
        // validate() returns a message on failure and nothing on success, hence the negation.
        EXPECT_EQ(!message.has_value(), valid) << str(endpoint);
        if (message) {
            EXPECT_EQ(*message, badEndpoint);
        }
    }
    const QString https = QStringLiteral("https://img.example.org/u");
    // The field name is written inside a quoted attribute of a part header. A quote would end the
    // attribute and a CR or LF would end the header line, so each of them is refused.
    for (const char* field : { "a\"b", "a\nb", "a\rb", "a\r\nb" }) {
        EXPECT_EQ(custom().validate(customConfig(https, { { "fileField", field } })),
            Localizer::string(QStringLiteral("uploadCustomInvalidFileField")));
    }
    // A field name of spaces alone is not an error.
    EXPECT_FALSE(custom().validate(customConfig(https, { { "fileField", "   " } })));
    // One line without a colon fails the whole block, although the line before it is well formed.
    EXPECT_EQ(custom().validate(customConfig(https, { { "headers", "X-Token: a\nJustAName" } })),
        Localizer::string(QStringLiteral("uploadCustomInvalidHeader")));

    // The input mixes its line breaks: CRLF, a vertical tab and U+2028 each end a line, and blank
    // lines are skipped. Names and values are trimmed, and the split is at the first colon, so
    // "Bearer a:b:c" keeps its own colons.
    const auto headers = CustomHTTPUploader::parseHeaders(
        QStringLiteral("\r\n  Authorization :  Bearer a:b:c \r\n\r\nX-Empty:\vX-Time: 12:30\u2028x-time: late"));
    ASSERT_TRUE(headers);
    EXPECT_EQ(headers->value("Authorization"), QStringLiteral("Bearer a:b:c"));
    EXPECT_EQ(headers->value("X-Empty"), QString());
    EXPECT_EQ(headers->value("x-time"), QStringLiteral("late"));
    // A colon with nothing before it makes the parse fail and return no headers at all.
    EXPECT_FALSE(CustomHTTPUploader::parseHeaders(QStringLiteral(": no name")));

    UploadRun refused;
    refused.start(custom(), UploadBody::fromData("x"), QStringLiteral("a.png"), customConfig("http://example.org/u"));
    // A configuration error is reported from within start(), before anything is sent, so no wait()
    // is needed here.
    EXPECT_TRUE(refused.completedBeforeReturn);
    ASSERT_TRUE(refused.error());
    EXPECT_EQ(refused.error()->kind(), UploadError::Kind::invalidConfig);
}

TEST(CustomHTTPUploader, LinksAreLookedUpInOrder)
{
    struct Case {
        QByteArray answer;
        std::optional<QString> path;
        QString expected; // empty: no link
    };
    // A configured path is tried first, and the usual places still serve when it finds nothing, as
    // with "result.src" on an answer that only has "url". Values that are not strings, lack a host
    // or use ftp are passed over, so the fifth case falls to "link", whose scheme QUrl writes in
    // lower case. A bare link as plain text counts once its newline is trimmed; a top-level array
    // yields nothing.
    const std::vector<Case> cases {
        { R"({"data":{"url":"https://i.example/d"}})", std::nullopt, "https://i.example/d" },
        { R"({"data":{"links":{"url":"https://i.example/l"}}})", std::nullopt, "https://i.example/l" },
        { R"({"url":"https://i.example/u","result":{"src":"https://i.example/r"}})", "result.src",
            "https://i.example/r" },
        { R"({"url":"https://i.example/u"})", "result.src", "https://i.example/u" },
        { R"({"link":"HTTP://i.example/x","url":"ftp://i.example/f"})", std::nullopt, "http://i.example/x" },
        { R"({"url":7})", std::nullopt, "" },
        { R"({"url":"https:///nohost"})", std::nullopt, "" },
        { "https://i.example/plain\n", std::nullopt, "https://i.example/plain" },
        { "OK", std::nullopt, "" },
        { R"([{"url":"https://i.example/a"}])", std::nullopt, "" },
    };
    for (const Case& c : cases) {
        const auto url = CustomHTTPUploader::responseURL(c.answer, c.path);
        // No link is turned into an empty string so that it can be compared with the table.
        EXPECT_EQ(url ? url->toString(QUrl::FullyEncoded) : QString(), c.expected) << c.answer.toStdString();
    }
}

TEST(CustomHTTPUploader, PostsTheFormWithExtraHeadersAndReadsTheAnswer)
{
    // The handler captures this by reference, so changing it later changes what the same server
    // replies to the second run. It has to outlive the loopback.
    QByteArray answer = R"({"data":{"url":"https://i.example/x.png"}})";
    UploadLoopback loopback({ QStringLiteral("uploads.example.test") }, [&answer](const UploadTestServer::Request&) {
        return UploadTestServer::Reply { 200, answer, {} };
    });
    ASSERT_TRUE(loopback.isValid()) << str(loopback.error());
    const ProviderConfig config = customConfig(QStringLiteral("https://uploads.example.test/api/v1?album=7"),
        { { "fileField", "image" },
            { "headers", "Authorization: Bearer t:1\nContent-Type: text/evil\nHOST: evil.example\nX-Extra: yes" } });
    UploadRun run;
    run.start(custom(), UploadBody::fromData("PNGDATA"), QStringLiteral("say \"hi\"\n.png"), config);
    ASSERT_TRUE(run.wait());
    ASSERT_FALSE(run.error()) << str(run.error()->description());
    EXPECT_EQ(run.url().toString(), QStringLiteral("https://i.example/x.png"));
    // value(0) gives a default request when none arrived, so the checks below fail instead of
    // reading out of range.
    const auto request = loopback.server().requests().value(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/v1?album=7");
    EXPECT_EQ(request.header("authorization"), "Bearer t:1");
    EXPECT_EQ(request.header("x-extra"), "yes");
    // The HOST and Content-Type lines in the configuration do not replace the transport's own
    // values. A foreign content type would also lose the boundary, without which the server cannot
    // split the form.
    EXPECT_EQ(request.header("host"), "uploads.example.test");
    const QByteArray type = request.header("content-type");
    ASSERT_TRUE(type.startsWith("multipart/form-data; boundary=----vistel-")) << type.toStdString();
    // The offset 9 is the length of "boundary=".
    const QByteArray boundary = type.mid(type.indexOf("boundary=") + 9);
    // In the file name, the double quotes become single ones and the newline becomes %0A, so the
    // name can neither close its quoted attribute nor start a new header line. The closing
    // boundary carries two extra dashes.
    EXPECT_EQ(request.body,
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"image\"; filename=\"say 'hi'%0A.png\"\r\n"
            + "Content-Type: image/png\r\n\r\nPNGDATA\r\n--" + boundary + "--\r\n");

    answer = "OK";
    UploadRun noLink;
    noLink.start(custom(), UploadBody::fromData("PNGDATA"), QStringLiteral("a.png"), config);
    ASSERT_TRUE(noLink.wait());
    ASSERT_TRUE(noLink.error());
    // Status 200 is not enough: an answer without a usable link is a failure with its own detail
    // text.
    EXPECT_EQ(noLink.error()->kind(), UploadError::Kind::unexpectedResponse);
    EXPECT_EQ(noLink.error()->detail(), Localizer::string(QStringLiteral("uploadCustomResponseURLMissing")));
}

TEST(CustomHTTPUploader, ARefusalEchoingTheRequestShowsNoCredential)
{
    // The refusal repeats every request header, so both configured values come back in the error
    // text.
    UploadLoopback loopback({ QStringLiteral("uploads.example.test") }, [](const UploadTestServer::Request& request) {
        QByteArray echo = "denied; you sent:";
        for (const auto& [name, value] : request.headers) {
            echo += "\n" + name + ": " + value;
        }
        // Also the bare token, and one percent-encoded as in a query.
        echo += "\ntoken=sk-live-4242%2F99 key=sk-live-4242/99";
        return UploadTestServer::Reply { 401, echo, {} };
    });
    ASSERT_TRUE(loopback.isValid()) << str(loopback.error());
    const ProviderConfig config = customConfig(QStringLiteral("https://uploads.example.test/up"),
        { { "headers", "Authorization: Bearer sk-live-4242/99\nX-Api-Key: k-7f3a9c" } });
    UploadRun run;
    run.start(custom(), UploadBody::fromData("PNG"), QStringLiteral("a.png"), config);
    ASSERT_TRUE(run.wait());
    ASSERT_TRUE(run.error());
    // Masking is a separate step that takes the result and the configuration it was made with. It
    // has to find the token without its "Bearer" prefix and in its percent-encoded form, where "/"
    // is written %2F, as well as the full header value.
    const QString shown
        = std::get<UploadError>(UploaderProtocol::withoutCredentials(*run.result, config)).description();
    EXPECT_FALSE(shown.contains(QStringLiteral("sk-live"))) << str(shown);
    EXPECT_FALSE(shown.contains(QStringLiteral("sk-live-4242%2F99"))) << str(shown);
    EXPECT_FALSE(shown.contains(QStringLiteral("k-7f3a9c"))) << str(shown);
    // The rest of the answer is still there to explain the refusal.
    EXPECT_TRUE(shown.contains(QStringLiteral("denied; you sent:"))) << str(shown);
    // The header name survives, and the mask stands directly after it in place of the whole value,
    // "Bearer" included.
    EXPECT_TRUE(shown.contains(QStringLiteral("Authorization: ") + SecretText::mask())) << str(shown);
}

TEST(UploaderProtocol, FailuresLoseTheConfiguredKeysAndSecretsOnly)
{
    // The two keys are masked, but the bucket is left readable although it comes from the same
    // configuration, since it helps to explain the failure.
    const ProviderConfig config { UploadProviderKind::s3,
        { { "accessKeyId", "AKIAEXAMPLE7" }, { "secretAccessKey", "wJiejBTlvKCXP/J8GAMUQ" }, { "bucket", "shots" },
            { "region", "eu-west-1" } } };
    const UploaderProtocol::Result failed = UploadError::server(403,
        QStringLiteral("<AWSAccessKeyId>AKIAEXAMPLE7</AWSAccessKeyId><Secret>wJiejBTlvKCXP/J8GAMUQ</Secret>"
                       "<Bucket>shots</Bucket>"));
    const UploadError shown = std::get<UploadError>(UploaderProtocol::withoutCredentials(failed, config));
    EXPECT_EQ(shown.detail(),
        QStringLiteral("<AWSAccessKeyId>%1</AWSAccessKeyId><Secret>%1</Secret><Bucket>shots</Bucket>")
            .arg(SecretText::mask()));
    EXPECT_EQ(shown.statusCode(), 403);
    const QUrl link(QStringLiteral("https://shots.example/AKIAEXAMPLE7.png"));
    // A successful result passes through unchanged even when the link contains a configured key,
    // because masking part of it would break the link.
    EXPECT_EQ(std::get<QUrl>(UploaderProtocol::withoutCredentials(link, config)), link);
}

TEST(UploadHTTPClient, RedirectsAreAnswersAndUntrustedCertificatesFail)
{
    UploadLoopback loopback({ QStringLiteral("uploads.example.test"), QStringLiteral("other.example.test") },
        [](const UploadTestServer::Request&) {
            return UploadTestServer::Reply { 302, "moved", { { "Location", "https://elsewhere.example/u" } } };
        });
    ASSERT_TRUE(loopback.isValid()) << str(loopback.error());
    UploadRun redirected;
    redirected.start(custom(), UploadBody::fromData("x"), QStringLiteral("a.png"),
        customConfig(QStringLiteral("https://uploads.example.test/u")));
    ASSERT_TRUE(redirected.wait());
    ASSERT_TRUE(redirected.error());
    // The 302 is not followed. It ends the run as a server error with that status, and the single
    // recorded request confirms it.
    EXPECT_EQ(redirected.error()->kind(), UploadError::Kind::server);
    EXPECT_EQ(redirected.error()->statusCode(), 302);
    EXPECT_EQ(loopback.server().requests().size(), 1);

    // The same server, no longer trusted: the handshake fails and nothing is sent.
    UploadLoopback::routeHosts({ QStringLiteral("uploads.example.test") }, loopback.server().port(), {});
    UploadRun untrusted;
    untrusted.start(custom(), UploadBody::fromData("x"), QStringLiteral("a.png"),
        customConfig(QStringLiteral("https://uploads.example.test/u")));
    ASSERT_TRUE(untrusted.wait());
    ASSERT_TRUE(untrusted.error());
    EXPECT_EQ(untrusted.error()->kind(), UploadError::Kind::network);
    // The detail text must not name the host.
    EXPECT_FALSE(untrusted.error()->detail().contains(QStringLiteral("example")));
    // The count is still 1 from the redirected run, so the failed handshake delivered no request.
    EXPECT_EQ(loopback.server().requests().size(), 1);
}

TEST(UploadHTTPClient, StreamsAFileBodyAndTimesOutASilentServer)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("big.bin")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < block.size(); ++i) {
        // The multiplier is odd, so the pattern runs through all 256 byte values before it
        // repeats.
        block[i] = char(i * 31 + 7);
    }
    for (int i = 0; i < 8; ++i) {
        file.write(block);
    }
    // Closing flushes the buffered data, so the body opened next sees the full 8 MiB, or 8 << 20 =
    // 8388608 bytes.
    file.close();
    auto opened = UploadBody::openFile(file.fileName());
    ASSERT_TRUE(std::holds_alternative<UploadBody>(opened));
    const UploadBody body = std::get<UploadBody>(opened);
    EXPECT_EQ(body.size(), 8 << 20);

    UploadTestServer::Options options;
    // The server counts the body without storing it; bodySize is still filled in for the checks
    // below.
    options.keptBodyBytes = 0;
    UploadTestServer server(options, [](const UploadTestServer::Request&) {
        return UploadTestServer::Reply { 200, R"({"url":"https://i.example/big"})", {} };
    });
    UploadRun run;
    run.start(custom(), body, QStringLiteral("big.bin"),
        customConfig(QStringLiteral("http://127.0.0.1:%1/u").arg(server.port())),
        QStringLiteral("application/octet-stream"));
    ASSERT_TRUE(run.wait());
    ASSERT_FALSE(run.error()) << str(run.error()->description());
    const auto request = server.requests().value(0);
    // The form's boundaries and part headers add to the file's bytes, so the request is larger
    // than the file.
    EXPECT_GT(request.bodySize, body.size());
    // The announced length must match the bytes received, so the size of the whole form has to be
    // known before streaming begins.
    EXPECT_EQ(QString::fromLatin1(request.header("content-length")), QString::number(request.bodySize));
    ASSERT_GE(run.progress.size(), 2u);
    EXPECT_TRUE(std::is_sorted(run.progress.begin(), run.progress.end()));
    EXPECT_DOUBLE_EQ(run.progress.back(), 1.0);

    // openFile() returns a string instead of a body on failure, here for a directory and for a
    // missing file.
    EXPECT_TRUE(std::holds_alternative<QString>(UploadBody::openFile(dir.path())));
    EXPECT_TRUE(std::holds_alternative<QString>(UploadBody::openFile(dir.filePath(QStringLiteral("missing")))));

    UploadTestServer::Options silentOptions;
    // The server holds its reply for 60 s, far beyond the 300 ms of inactivity the client allows,
    // so the client's limit is what ends the run.
    silentOptions.replyDelayMs = 60000;
    UploadTestServer silent(silentOptions, [](const UploadTestServer::Request&) { return UploadTestServer::Reply {}; });
    UploadTransportSettings settings;
    settings.inactivityTimeoutMs = 300;
    UploadTransportSettings::setShared(settings);
    UploadRun timedOut;
    timedOut.start(custom(), UploadBody::fromData("x"), QStringLiteral("a.png"),
        customConfig(QStringLiteral("http://127.0.0.1:%1/u").arg(silent.port())));
    ASSERT_TRUE(timedOut.wait());
    // Reset ahead of the next ASSERT, which leaves the function on failure and would otherwise
    // carry the 300 ms limit into later tests.
    UploadTransportSettings::setShared({});
    ASSERT_TRUE(timedOut.error());
    EXPECT_EQ(timedOut.error()->kind(), UploadError::Kind::network);
    // The timeout must report once, with no second completion when the request is torn down.
    EXPECT_EQ(timedOut.completions, 1);
}

TEST(UploadHTTPClient, AnAnswerPastItsCapFailsTheUpload)
{
    struct Case {
        const char* name;
        // A count of filler bytes sent after the start of the answer, with -1 for filler that
        // never ends.
        qint64 fillBytes;
    };
    // Endless, and announced as one byte more than is kept.
    const Case cases[] = { { "endless", -1 }, { "one byte past the cap", UploadHTTPClient::maxResponseBytes + 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer opens with a valid link, so the failure can only come from its size and not
        // from a missing link.
        UploadTestServer server({}, [&](const UploadTestServer::Request&) {
            return UploadTestServer::Reply { 200, {}, {}, "{\"url\":\"https://i.example/x\"}", c.fillBytes };
        });
        UploadRun run;
        run.start(custom(), UploadBody::fromData("x"), QStringLiteral("a.png"),
            customConfig(QStringLiteral("http://127.0.0.1:%1/u").arg(server.port())));
        ASSERT_TRUE(run.wait());
        ASSERT_TRUE(run.error());
        EXPECT_EQ(run.error()->kind(), UploadError::Kind::network);
        EXPECT_EQ(run.error()->detail(), NetworkErrorText::describe(NetworkError::responseTooLarge));
        EXPECT_EQ(run.completions, 1);
    }
}
