/*
 * Drives the network recognition providers against a local HTTP server and checks both sides: the
 * requests they send and what they make of the replies. ScopedEndpoints points the services with
 * fixed addresses to that server, while Azure and the two chat services take their endpoint from
 * the configuration. Most tests go through OCRService, whose outcome is an OCRResult, an
 * OCRProviderError with a case and sometimes a detail, or a CancellationError; the geometry, form
 * and signing helpers are called directly. A server has to exist before its endpoints are built
 * and outlive the calls made to it.
 */
#include "support/http/LocalHttpServer.h"
#include "Platform/CancellationError.h"
#include "Platform/NetworkError.h"
#include "Translation/NetworkOCRProvider.h"
#include "Translation/OCRProviderError.h"
#include "Translation/OCRService.h"
#include "Utilities/NetworkErrorText.h"

#include <QJsonDocument>
#include <QProcess>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <thread>

namespace {

using Case = OCRProviderError::Case;

// The size matters: the PNG that arrives at the server is compared with it.
QImage testImage()
{
    QImage image(100, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Routes the fixed endpoints to the test server.
NetworkOCRProvider::Endpoints localEndpoints(const LocalHttpServer& server)
{
    // The values are given by position, so their order has to follow the fields of Endpoints.
    // Tencent's is the bare root path.
    return { server.url(QStringLiteral("/oauth/2.0/token")).toString(),
        server.url(QStringLiteral("/rest/2.0/ocr/v1/general")).toString(), server.url(QStringLiteral("/")).toString(),
        server.url(QStringLiteral("/v1/images:annotate")).toString(),
        server.url(QStringLiteral("/parse/image")).toString() };
}

// Both keys are filled in for every kind. The endpoint is set for Azure and the chat services, and
// a model just for the chat services.
OCRProviderConfig configFor(OCRProviderKind kind, const LocalHttpServer& server)
{
    OCRProviderConfig config;
    config.apiKey = QStringLiteral("key-1");
    config.secretKey = QStringLiteral("secret-1");
    if (kind == OCRProviderKind::azure) {
        config.endpoint = server.url(QStringLiteral("/computervision/imageanalysis:analyze?features=read")).toString();
    }
    if (kind == OCRProviderKind::openAICompatible || kind == OCRProviderKind::ollama) {
        config.endpoint = server.url(QStringLiteral("/chat")).toString();
        config.model = QStringLiteral("vision-model");
    }
    return config;
}

// Returns the case of the error, or nullopt when the call went through. Exceptions of other types
// are not caught here and fail the test that made the call.
std::optional<Case> failure(const std::function<void()>& call)
{
    try {
        call();
    } catch (const OCRProviderError& error) {
        return error.errorCase();
    }
    return std::nullopt;
}

QJsonObject bodyObject(const LocalHttpServer::Request& request)
{
    // A body that is not a JSON object gives an empty one, so the lookups in the tests then fail
    // by comparison and not by a crash.
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

TEST(NetworkOCRGeometry, ConvertsTopLeftPixelsToNormalisedBoxes)
{
    const QSizeF size(100, 200);
    // The text is trimmed and the origin moves from the top left to the bottom left: x = 10/100 =
    // 0.1, y = 1 - (20 + 40)/200 = 0.7, width 30/100 = 0.3 and height 40/200 = 0.2. With true as
    // the last argument the line also gets one token with the same box.
    EXPECT_EQ(NetworkOCRProvider::line(QStringLiteral(" w "), QRectF(10, 20, 30, 40), size, true),
        (RecognizedTextLine {
            QStringLiteral("w"), QRectF(0.1, 0.7, 0.3, 0.2), { { "w", QRectF(0.1, 0.7, 0.3, 0.2) } } }));
    // The box runs from 80 to 120 on a page 100 wide and is cut at the edge, so the width is
    // 20/100 = 0.2. Its y is 1 - 20/200 = 0.9.
    EXPECT_EQ(NetworkOCRProvider::line(QStringLiteral("x"), QRectF(80, 0, 40, 20), size, false).boundingBox,
        QRectF(0.8, 0.9, 0.2, 0.1));
    // Cutting leaves nothing of a box that starts at 120, beyond the right edge. That is an error,
    // as is the box without width below.
    EXPECT_EQ(failure([&] { NetworkOCRProvider::line({}, QRectF(120, 0, 10, 10), size, false); }), Case::response);
    EXPECT_EQ(failure([&] { NetworkOCRProvider::line({}, QRectF(10, 10, 0, 10), size, false); }), Case::response);

    const auto points = [](const char* json) { return QJsonDocument::fromJson(json).array(); };
    // Three corners are refused although they would span a box; the accepted polygon below has
    // four.
    EXPECT_EQ(failure([&] {
        NetworkOCRProvider::polygon(points(R"([{"x":1,"y":1},{"x":2,"y":2},{"x":3,"y":3}])"), "x", "y", false);
    }),
        Case::response);
    // With true as the last argument a missing coordinate counts as 0. The corners are then (0,5),
    // (9,5), (9,7) and (0,0), which span 0 to 9 across and 0 to 7 down.
    EXPECT_EQ(NetworkOCRProvider::polygon(points(R"([{"y":5},{"x":9,"y":5},{"x":9,"y":7},{}])"), "x", "y", true),
        QRectF(0, 0, 9, 7));
    // The same corners are refused when missing coordinates are not allowed.
    EXPECT_EQ(failure([&] {
        NetworkOCRProvider::polygon(points(R"([{"y":5},{"x":9,"y":5},{"x":9,"y":7},{}])"), "x", "y", false);
    }),
        Case::response);
    // A coordinate given as a string is refused even where a missing one would count as 0.
    EXPECT_EQ(failure([&] {
        NetworkOCRProvider::polygon(points(R"([{"x":"1","y":5},{"x":9,"y":5},{"x":9,"y":7},{}])"), "x", "y", true);
    }),
        Case::response);
}

TEST(NetworkOCRTransport, FormEncodesSortedFields)
{
    // The fields come in byte order of their names, capitals first. A plus sign becomes %2B, since
    // form decoding would turn a bare one into a blank, and a blank becomes %20.
    EXPECT_EQ(NetworkOCRProvider::form({ { "b", "x y" }, { "A", "1+2" } }), QByteArray("A=1%2B2&b=x%20y"));
    // Letters outside ASCII are encoded byte by byte from UTF-8, so "é" gives two escapes, while
    // the tilde stays as it is.
    EXPECT_EQ(NetworkOCRProvider::form({ { "k", "/=~é" } }), QByteArray("k=%2F%3D~%C3%A9"));
    EXPECT_EQ(NetworkOCRProvider::form({}), QByteArray());
}

TEST(NetworkOCRTransport, SignsTencentRequestsLikeAnIndependentImplementation)
{
    OCRProviderConfig config;
    config.apiKey = QStringLiteral("AKIDexample");
    // The slash and the plus sign show that the secret goes into the signature as it is, without
    // any encoding.
    config.secretKey = QStringLiteral("secret/key+1");
    config.region = QStringLiteral("ap-shanghai");
    // The host is written with capitals here, while the script gets it in lower case, so the
    // signatures agree only if signing lowers it too.
    HttpRequest request = NetworkOCRProvider::post(QStringLiteral("https://OCR.Example.com/"));
    request.body = R"({"ImageBase64":"aGVsbG8="})";
    // 1 Jan 2024 00:30 in a zone eight hours ahead is the previous day in UTC.
    const qint64 timestamp = 1704040200;
    // Adds the headers to the request in place. The body has to be set before this, because its
    // hash is part of what is signed.
    NetworkOCRProvider::signTencent(request, config, timestamp);

    // Computes the signature again with Python's own hmac and hashlib. The signing key is a chain:
    // "TC3" plus the secret signs the date, that result signs "ocr", and that one signs
    // "tc3_request". The output has no line break at its end, because it is compared byte for byte
    // with the header.
    const char* script = R"PY(
import hashlib, hmac, sys, datetime
key, secret, body, ts, host = sys.argv[1:6]
date = datetime.datetime.fromtimestamp(int(ts), datetime.timezone.utc).strftime("%Y-%m-%d")
canonical = "POST\n/\n\ncontent-type:application/json\nhost:" + host + "\n\ncontent-type;host\n" + hashlib.sha256(body.encode()).hexdigest()
scope = date + "/ocr/tc3_request"
to_sign = "TC3-HMAC-SHA256\n" + ts + "\n" + scope + "\n" + hashlib.sha256(canonical.encode()).hexdigest()
h = lambda k, m: hmac.new(k, m.encode(), hashlib.sha256).digest()
signing = h(h(h(("TC3" + secret).encode(), date), "ocr"), "tc3_request")
sig = hmac.new(signing, to_sign.encode(), hashlib.sha256).hexdigest()
print("TC3-HMAC-SHA256 Credential=" + key + "/" + scope + ", SignedHeaders=content-type;host, Signature=" + sig, end="")
)PY";
    QProcess python;
    // The values go over as separate arguments with no shell between, so the quotes in the body
    // and the signs in the secret arrive unchanged.
    python.start(QStringLiteral("python3"),
        { QStringLiteral("-c"), QString::fromLatin1(script), config.apiKey, config.secretKey,
            QString::fromUtf8(request.body), QString::number(timestamp), QStringLiteral("ocr.example.com") });
    // scripts/install-deps installs python3: without it this check fails, it never passes unseen.
    ASSERT_TRUE(python.waitForFinished(30000)) << "python3 did not run: " << python.errorString().toStdString();
    ASSERT_EQ(python.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QByteArray expected = python.readAllStandardOutput();
    QMap<QByteArray, QByteArray> headers;
    for (const auto& [name, value] : request.headers) {
        headers.insert(name, value);
    }
    EXPECT_EQ(headers.value("Authorization"), expected);
    // Checks the script's own output too, so that both sides agreeing on the wrong day would not
    // pass.
    EXPECT_TRUE(expected.contains("Credential=AKIDexample/2023-12-31/ocr/tc3_request"));
    EXPECT_EQ(headers.value("X-TC-Timestamp"), QByteArray::number(timestamp));
    EXPECT_EQ(headers.value("X-TC-Region"), QByteArray("ap-shanghai"));
    EXPECT_EQ(headers.value("X-TC-Action"), QByteArray("GeneralBasicOCR"));
    EXPECT_EQ(headers.value("X-TC-Version"), QByteArray("2018-11-19"));
}

TEST(NetworkOCR, EachServiceRequestsAndReadsItsReply)
{
    // expectedLines counts the lines that have a position. It can be 0 while there is text,
    // because some replies carry text without boxes.
    struct Row {
        OCRProviderKind kind;
        QByteArray reply;
        QString expectedText;
        qsizetype expectedLines;
    };
    // Baidu sends the line at top 100 before the one at top 20, and the result has them in page
    // order. The OCR.space words arrive as "b" at 40 and "a" at 10 and become "a b". Google's two
    // words stand side by side and form one line, while its reply with nothing but a description
    // gives the text and no lines. Tencent's blank entry is dropped.
    const Row rows[] = {
        { OCRProviderKind::baidu,
            R"({"words_result":[{"words":"second","location":{"left":10,"top":100,"width":50,"height":20}},
                {"words":"first","location":{"left":10,"top":20,"width":50,"height":20}}]})",
            "first\nsecond", 2 },
        { OCRProviderKind::tencent,
            R"({"Response":{"TextDetections":[{"DetectedText":"  ","Polygon":[{"X":1,"Y":1},{"X":9,"Y":1},{"X":9,"Y":9},{"X":1,"Y":9}]},
                {"DetectedText":"你好","Polygon":[{"X":10,"Y":20},{"X":60,"Y":20},{"X":60,"Y":40},{"X":10,"Y":40}]}]}})",
            "你好", 1 },
        { OCRProviderKind::google,
            R"({"responses":[{"textAnnotations":[{"description":"Hi there"},
                {"description":"Hi","boundingPoly":{"vertices":[{},{"x":20},{"x":20,"y":10},{"y":10}]}},
                {"description":"there","boundingPoly":{"vertices":[{"x":25},{"x":60},{"x":60,"y":10},{"x":25,"y":10}]}}]}]})",
            "Hi there", 1 },
        { OCRProviderKind::google, R"({"responses":[{"textAnnotations":[{"description":" whole text "}]}]})",
            "whole text", 0 },
        { OCRProviderKind::google, R"({"responses":[{}]})", "", 0 },
        { OCRProviderKind::azure,
            R"({"readResult":{"blocks":[{"lines":[{"text":"line one","boundingPolygon":[{"x":1,"y":1},{"x":90,"y":1},{"x":90,"y":20},{"x":1,"y":20}]}]}]}})",
            "line one", 1 },
        { OCRProviderKind::azure, R"({"readResult":{"blocks":[]}})", "", 0 },
        { OCRProviderKind::ocrSpace,
            R"({"IsErroredOnProcessing":false,"ParsedResults":[{"FileParseExitCode":1,"ParsedText":"a b","TextOverlay":{"Lines":[{"Words":[
                {"WordText":"b","Left":40,"Top":10,"Width":10,"Height":20},{"WordText":"a","Left":10,"Top":10,"Width":10,"Height":20}]}]}}]})",
            "a b", 1 },
        { OCRProviderKind::ocrSpace,
            R"({"IsErroredOnProcessing":false,"ParsedResults":[{"FileParseExitCode":1,"ParsedText":"one"},{"FileParseExitCode":1,"ParsedText":"two"}]})",
            "one\ntwo", 0 },
        { OCRProviderKind::openAICompatible,
            R"({"choices":[{"finish_reason":"stop","message":{"content":"  read \n"}}]})", "read", 0 },
        { OCRProviderKind::openAICompatible,
            R"({"choices":[{"message":{"content":[{"type":"text","text":"a"},{"type":"other"},{"text":"b"}]}}]})",
            "a\nb", 0 },
        { OCRProviderKind::ollama, R"({"message":{"content":""}})", "", 0 },
    };
    for (const auto& row : rows) {
        const QByteArray body = row.reply;
        // Baidu asks for an access token first, so that path gets its own reply; everything else
        // gets the reply of the row.
        LocalHttpServer server([&](const LocalHttpServer::Request& request) {
            if (request.path.startsWith("/oauth")) {
                return LocalHttpServer::json(R"({"access_token":"tok+en/1"})");
            }
            return LocalHttpServer::json(body);
        });
        // Declared after the server, so the endpoints are put back before the server goes away.
        NetworkOCRProvider::ScopedEndpoints endpoints(localEndpoints(server));
        const OCRResult result
            = OCRService::recognizeResult(testImage(), row.kind, configFor(row.kind, server), CancellationToken());
        // The start of the reply is part of the label, because several rows share a provider.
        const std::string name = rawValue(row.kind).toStdString() + ": " + row.reply.left(40).toStdString();
        EXPECT_EQ(result.text, row.expectedText) << name;
        EXPECT_EQ(result.lines.size(), row.expectedLines) << name;
        EXPECT_EQ(result.provider, row.kind) << name;
        // Includes Baidu's token request, which has to be a POST as well.
        for (const auto& request : server.requests()) {
            EXPECT_EQ(request.method, QByteArray("POST")) << name;
        }
    }
}

TEST(NetworkOCR, SendsTheServicesRequests)
{
    QList<LocalHttpServer::Request> seen;
    LocalHttpServer server([](const LocalHttpServer::Request& request) {
        if (request.path.startsWith("/oauth")) {
            return LocalHttpServer::json(R"({"access_token":"tok+en/1"})");
        }
        return LocalHttpServer::json(R"({"words_result":[]})");
    });
    NetworkOCRProvider::ScopedEndpoints endpoints(localEndpoints(server));
    // The common reply has Baidu's form and need not suit the other services. Their errors are
    // swallowed, because the server has recorded the request by then, and the request is what this
    // test looks at.
    const auto run = [&](OCRProviderKind kind, OCRProviderConfig config) {
        try {
            OCRService::recognizeResult(testImage(), kind, config, CancellationToken());
        } catch (const OCRProviderError&) {
        }
    };

    // Baidu: a token request, then the recognition with the token in the query; a new token each time.
    run(OCRProviderKind::baidu, configFor(OCRProviderKind::baidu, server));
    run(OCRProviderKind::baidu, configFor(OCRProviderKind::baidu, server));
    auto requests = server.requests();
    // Two runs make four requests, a token request and a recognition for each, which shows that
    // the token is not kept between runs.
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[0].body, QByteArray("client_id=key-1&client_secret=secret-1&grant_type=client_credentials"));
    EXPECT_EQ(requests[0].headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    // The recorded path includes the query, so it is split at the question mark.
    EXPECT_EQ(requests[1].path.left(requests[1].path.indexOf('?')), QByteArray("/rest/2.0/ocr/v1/general"));
    // The token contains a plus sign and a slash, so this also checks that it survives being put
    // into a URL.
    EXPECT_EQ(QUrlQuery(QString::fromLatin1(requests[1].path.mid(requests[1].path.indexOf('?') + 1)))
                  .queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded),
        QStringLiteral("tok+en/1"));
    EXPECT_TRUE(requests[1].body.startsWith("detect_direction=false&image="));
    EXPECT_EQ(requests[2].path, QByteArray("/oauth/2.0/token"));

    // Asks the server anew at every use, so it gives the request of the latest run().
    const auto last = [&] { return server.requests().last(); };
    run(OCRProviderKind::google, configFor(OCRProviderKind::google, server));
    EXPECT_EQ(last().headers.value("x-goog-api-key"), QByteArray("key-1"));
    EXPECT_EQ(bodyObject(last())["requests"][0]["features"][0]["type"].toString(), "DOCUMENT_TEXT_DETECTION");
    // Decoding the sent image again shows that it left as a valid image in its full size.
    const QByteArray png
        = QByteArray::fromBase64(bodyObject(last())["requests"][0]["image"]["content"].toString().toLatin1());
    EXPECT_EQ(QImage::fromData(png).size(), QSize(100, 200));

    run(OCRProviderKind::azure, configFor(OCRProviderKind::azure, server));
    // The configured endpoint is used as it stands, with its query.
    EXPECT_EQ(last().path, QByteArray("/computervision/imageanalysis:analyze?features=read"));
    EXPECT_EQ(last().headers.value("ocp-apim-subscription-key"), QByteArray("key-1"));
    EXPECT_EQ(last().headers.value("content-type"), QByteArray("application/octet-stream"));
    // Azure gets the bare bytes of the PNG as its body, without Base64 or JSON around them.
    EXPECT_TRUE(last().body.startsWith("\x89PNG"));

    run(OCRProviderKind::ocrSpace, configFor(OCRProviderKind::ocrSpace, server));
    // The image is sent as an encoded data URL. Since the fields are sorted, the engine number
    // comes before it and the options after it, so the start and the end of the body are checked
    // apart.
    EXPECT_TRUE(last().body.startsWith("OCREngine=2&base64Image=data%3Aimage%2Fpng%3Bbase64%2C"));
    EXPECT_TRUE(last().body.endsWith("&detectOrientation=false&isOverlayRequired=true&scale=false"));
    EXPECT_EQ(last().headers.value("apikey"), QByteArray("key-1"));

    run(OCRProviderKind::tencent, configFor(OCRProviderKind::tencent, server));
    // The body holds nothing but the image; the key and the signature travel in the headers.
    EXPECT_EQ(bodyObject(last()).keys(), QStringList { "ImageBase64" });
    EXPECT_TRUE(last().headers.value("authorization").startsWith("TC3-HMAC-SHA256 Credential=key-1/"));

    // Without a key the header has to be missing altogether, not present with an empty value.
    OCRProviderConfig noKey = configFor(OCRProviderKind::ollama, server);
    noKey.apiKey.clear();
    run(OCRProviderKind::ollama, noKey);
    EXPECT_FALSE(last().headers.contains("authorization"));
    const QJsonObject ollama = bodyObject(last());
    EXPECT_EQ(ollama["stream"], QJsonValue(false));
    EXPECT_EQ(ollama["model"].toString(), "vision-model");
    EXPECT_EQ(ollama["messages"][0]["content"].toString(), NetworkOCRProvider::transcriptionPrompt());
    // Ollama takes bare Base64 in its images list, while the OpenAI form below wants a data URL
    // inside a content part.
    EXPECT_FALSE(ollama["messages"][0]["images"][0].toString().startsWith("data:"));

    run(OCRProviderKind::openAICompatible, configFor(OCRProviderKind::openAICompatible, server));
    EXPECT_EQ(last().headers.value("authorization"), QByteArray("Bearer key-1"));
    EXPECT_TRUE(bodyObject(last())["messages"][0]["content"][1]["image_url"]["url"].toString().startsWith(
        "data:image/png;base64,iVBOR"));
}

TEST(NetworkOCR, ServiceErrorsAndMalformedReplies)
{
    // detail is the short text the error carries beside its case; rows that expect none leave it
    // empty.
    struct Row {
        OCRProviderKind kind;
        int status;
        QByteArray reply;
        Case expected;
        QString detail;
    };
    // Tencent's code "Failed Operation!.Bad." becomes "FailedOperation.Bad": blanks, the
    // exclamation mark and the final dot go. An error without a code gives "Error", a code of 150
    // letters is cut to 100, and a number such as 110 becomes text. Answers cut short, by
    // finish_reason "length" or by done being false, are refused and not returned as partial text.
    // The body of the HTTP 500 reply does not show up in the detail.
    const Row rows[] = {
        { OCRProviderKind::baidu, 200, R"({"error_code":110,"error_msg":"Access token invalid"})", Case::service,
            "110" },
        { OCRProviderKind::tencent, 200, R"({"Response":{"Error":{"Code":"Failed Operation!.Bad.","Message":"x"}}})",
            Case::service, "FailedOperation.Bad" },
        { OCRProviderKind::tencent, 200, R"({"Response":{"Error":{}}})", Case::service, "Error" },
        { OCRProviderKind::tencent, 200,
            QByteArray(R"({"Response":{"Error":{"Code":")") + QByteArray(150, 'a') + R"("}}})", Case::service,
            QString(100, QLatin1Char('a')) },
        { OCRProviderKind::google, 200, R"({"responses":[{"error":{"code":7,"message":"denied"}}]})", Case::service,
            "7" },
        { OCRProviderKind::google, 200, R"({"responses":[]})", Case::response, {} },
        { OCRProviderKind::azure, 200, R"({"readResult":{"blocks":[{}]}})", Case::response, {} },
        { OCRProviderKind::ocrSpace, 200, R"({"IsErroredOnProcessing":true,"ErrorMessage":"bad"})", Case::response,
            {} },
        { OCRProviderKind::ocrSpace, 200,
            R"({"IsErroredOnProcessing":false,"ParsedResults":[{"FileParseExitCode":3,"ParsedText":""}]})",
            Case::response, {} },
        { OCRProviderKind::openAICompatible, 200,
            R"({"choices":[{"finish_reason":"length","message":{"content":"cut"}}]})", Case::response, {} },
        { OCRProviderKind::openAICompatible, 200, R"({"choices":[]})", Case::response, {} },
        { OCRProviderKind::ollama, 200, R"({"done":false,"message":{"content":"partial"}})", Case::response, {} },
        { OCRProviderKind::google, 200, R"([1,2])", Case::response, {} },
        { OCRProviderKind::google, 200, "not json", Case::response, {} },
        { OCRProviderKind::google, 500, R"({"error":"details"})", Case::http, {} },
    };
    for (const auto& row : rows) {
        // The token request succeeds, so that Baidu's row gets as far as the recognition, whose
        // reply holds the error. The status of the row applies to that second reply.
        LocalHttpServer server([&](const LocalHttpServer::Request& request) {
            if (request.path.startsWith("/oauth")) {
                return LocalHttpServer::json(R"({"access_token":"t"})");
            }
            return LocalHttpServer::json(row.reply, row.status);
        });
        NetworkOCRProvider::ScopedEndpoints endpoints(localEndpoints(server));
        const std::string name = rawValue(row.kind).toStdString() + ": " + row.reply.left(50).toStdString();
        try {
            OCRService::recognizeResult(testImage(), row.kind, configFor(row.kind, server), CancellationToken());
            // ADD_FAILURE() records the failure and goes on, so one row that wrongly succeeds does
            // not hide the others.
            ADD_FAILURE() << name << " succeeded";
        } catch (const OCRProviderError& error) {
            EXPECT_EQ(error.errorCase(), row.expected) << name;
            EXPECT_EQ(error.detail(), row.detail) << name;
            if (row.expected == Case::http) {
                EXPECT_EQ(error.statusCode(), row.status);
            }
        }
    }
}

// The first entry has three corners where four are needed. It is left out and the rest is still
// returned, unlike the Azure block without lines in the test above, which fails the whole reply.
TEST(NetworkOCR, AMalformedItemDropsOnlyThatItem)
{
    LocalHttpServer server([](const LocalHttpServer::Request&) {
        return LocalHttpServer::json(R"({"Response":{"TextDetections":[
            {"DetectedText":"bad","Polygon":[{"X":1,"Y":1},{"X":9,"Y":1},{"X":9,"Y":9}]},
            {"DetectedText":"good","Polygon":[{"X":10,"Y":20},{"X":60,"Y":20},{"X":60,"Y":40},{"X":10,"Y":40}]}]}})");
    });
    NetworkOCRProvider::ScopedEndpoints endpoints(localEndpoints(server));
    const OCRResult result = OCRService::recognizeResult(
        testImage(), OCRProviderKind::tencent, configFor(OCRProviderKind::tencent, server), CancellationToken());
    EXPECT_EQ(result.text, QStringLiteral("good"));
}

TEST(NetworkOCR, RedirectsAreNeverFollowed)
{
    LocalHttpServer server([](const LocalHttpServer::Request& request) {
        // The target of the redirect would give a valid reply, so a client that followed it would
        // succeed and run into FAIL() below.
        if (request.path == "/elsewhere") {
            return LocalHttpServer::json(R"({"responses":[{}]})");
        }
        return LocalHttpServer::Reply { 302, { { "Location", "/elsewhere" } }, {}, false };
    });
    NetworkOCRProvider::ScopedEndpoints endpoints(localEndpoints(server));
    try {
        OCRService::recognizeResult(
            testImage(), OCRProviderKind::google, configFor(OCRProviderKind::google, server), CancellationToken());
        FAIL() << "a redirect must fail";
    } catch (const OCRProviderError& error) {
        EXPECT_EQ(error.errorCase(), Case::http);
        EXPECT_EQ(error.statusCode(), 302);
        // The description may end up in front of the user, so it must not name the host.
        EXPECT_FALSE(error.errorDescription().contains(QStringLiteral("127.0.0.1")));
    }
    // A single request proves that the target was not fetched, not even with its reply thrown
    // away.
    ASSERT_EQ(server.requests().size(), 1);
}

TEST(NetworkOCR, RefusesBeforeSendingAnything)
{
    LocalHttpServer server([](const LocalHttpServer::Request&) { return LocalHttpServer::json("{}"); });
    NetworkOCRProvider::ScopedEndpoints endpoints(localEndpoints(server));
    OCRProviderConfig injected = configFor(OCRProviderKind::google, server);
    // A line break inside the key would end its header and start another one, so the key is
    // refused as a configuration error.
    injected.apiKey = QStringLiteral("key\r\nX-Injected: 1");
    EXPECT_EQ(failure([&] { OCRService::recognizeResult(testImage(), OCRProviderKind::google, injected); }),
        Case::configuration);
    // The local kind has no network service behind it, so the provider refuses it when called
    // directly.
    EXPECT_EQ(failure([&] { NetworkOCRProvider::recognize(testImage(), OCRProviderKind::apple, {}, {}); }),
        Case::configuration);
    EXPECT_EQ(failure([&] {
        OCRService::recognizeResult(QImage(), OCRProviderKind::google, configFor(OCRProviderKind::google, server));
    }),
        Case::image);
    OCRProviderConfig plainHttp = configFor(OCRProviderKind::azure, server);
    // Plain HTTP is refused for this host, although the local test server is reached over it in
    // the other tests.
    plainHttp.endpoint = QStringLiteral("http://example.com/analyze");
    EXPECT_EQ(
        failure([&] { OCRService::recognizeResult(testImage(), OCRProviderKind::azure, plainHttp); }), Case::endpoint);
    // One check for all the refusals above: had any of them got as far as the server, its request
    // would be listed here.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(NetworkOCR, TransportFailuresAndCancellation)
{
    quint16 closedPort = 0;
    {
        LocalHttpServer probe([](const LocalHttpServer::Request&) { return LocalHttpServer::json("{}"); });
        // The port is taken from a server that is gone at the end of the block, which leaves a
        // port that nobody listens on.
        closedPort = quint16(probe.url({}).port());
    }
    OCRProviderConfig refused;
    refused.apiKey = QStringLiteral("k");
    refused.endpoint = QStringLiteral("http://127.0.0.1:%1/analyze").arg(closedPort);
    try {
        OCRService::recognizeResult(testImage(), OCRProviderKind::azure, refused);
        FAIL() << "a refused connection must fail";
    } catch (const OCRProviderError& error) {
        EXPECT_EQ(error.errorCase(), Case::service);
        // For a refused connection the detail is the error number as text.
        EXPECT_EQ(error.detail(), QStringLiteral("-1004"));
    }

    // The reply opens a JSON string and then goes on sending "x" without an end. The client has to
    // stop at its own size limit, as waiting for the end would not finish.
    LocalHttpServer endless([](const LocalHttpServer::Request&) {
        return LocalHttpServer::Reply { 200, {}, { "{\"readResult\":\"" }, false, 0, "x", -1 };
    });
    try {
        OCRService::recognizeResult(testImage(), OCRProviderKind::azure, configFor(OCRProviderKind::azure, endless));
        FAIL() << "an endless reply must fail";
    } catch (const OCRProviderError& error) {
        EXPECT_EQ(error.errorCase(), Case::service);
        EXPECT_EQ(error.detail(), NetworkErrorText::describe(NetworkError::responseTooLarge));
    }
    // Throwing is not enough: the client also has to close the connection, or the server would go
    // on sending.
    EXPECT_TRUE(endless.waitForClosedConnection());

    LocalHttpServer silent([](const LocalHttpServer::Request&) {
        return LocalHttpServer::Reply { 200, {}, {}, true };
    });
    CancellationToken caller;
    std::thread canceller([&] {
        // Cancels once the request has arrived, so that the cancellation meets a call that is
        // waiting for its reply and not one that has yet to start.
        silent.waitForRequests(1);
        caller.cancel();
    });
    // A cancellation comes out as CancellationError and is not turned into an OCRProviderError.
    EXPECT_THROW(OCRService::recognizeResult(
                     testImage(), OCRProviderKind::azure, configFor(OCRProviderKind::azure, silent), caller),
        CancellationError);
    // The thread uses silent and caller by reference, so it is joined before they go away.
    canceller.join();
    EXPECT_TRUE(silent.waitForClosedConnection());
}
