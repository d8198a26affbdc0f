/*
 * Runs the translation service against a local HTTP server that replays scripted replies, and
 * checks the chunks, errors and requests that result. Most tests give translate a provider kind
 * and a config; it opens a stream and hands it to readAll, which folds the chunks and a possible
 * TranslationServiceError into one Outcome to compare. Tests of network failures keep the
 * exception itself and read its code instead. The server handlers capture locals of the test by
 * reference, so these are declared before the server, and a reply changed between two calls takes
 * effect with the next request.
 */
#include "support/http/LocalHttpServer.h"
#include "Platform/NetworkError.h"
#include "Translation/TranslationRequests.h"
#include "Utilities/NetworkErrorText.h"
#include "Translation/AppleTranslationSessionProviding.h"
#include "Translation/DirectTranslationProviders.h"
#include "Translation/TranslationService.h"
#include "Translation/TranslationServiceError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using Kind = TranslationProviderKind;
using ErrorCase = TranslationServiceError::Case;

// Builds one streamed chat event. QJsonDocument writes only arrays and objects, so the text goes
// into a one-element array to be escaped: for Hel the array is ["Hel"], mid(1) drops the opening
// bracket and chopped(1) the closing one, which leaves the quoted string. The empty line at the
// end closes the event.
QByteArray delta(const char* text)
{
    return QByteArray("data: {\"choices\":[{\"delta\":{\"content\":")
        + QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact).mid(1).chopped(1) + "}}]}\n\n";
}

// Chunks stay separate, so that a test decides where the bytes are split. The last field is false
// here; tests that need the connection left open after the last chunk build their Reply with true.
LocalHttpServer::Reply events(QList<QByteArray> chunks, int status = 200)
{
    return { status, { { "Content-Type", "text/event-stream" } }, std::move(chunks), false };
}

// The default key passes the key check, so that only tests about keys have to name one.
TranslationConfig configAt(const LocalHttpServer& server, const char* key = "sk-1")
{
    return { QString::fromLatin1(key), {}, server.url(QStringLiteral("/v1/chat")).toString() };
}

// What a stream gave until it ended or failed. Chunks read before an error are kept, so both can
// be checked; without an error, status stays 0 and body stays empty.
struct Outcome {
    QStringList chunks;
    std::optional<ErrorCase> error;
    int status = 0;
    QString body;
};

// Pulls chunks until next returns an empty optional. The loop tests the optional and not the text,
// so an empty string would still count as a chunk. Other exceptions than TranslationServiceError
// leave this function and fail the test.
Outcome readAll(TranslationStream& stream)
{
    Outcome outcome;
    try {
        while (const auto chunk = stream.next()) {
            outcome.chunks.append(*chunk);
        }
    } catch (const TranslationServiceError& error) {
        outcome.error = error.errorCase();
        outcome.status = error.statusCode();
        outcome.body = error.body();
    }
    return outcome;
}

// The temporary stream lives until the end of the full expression, so it outlasts readAll. It is
// opened before the try block in readAll begins, so an error thrown on opening would not land in
// the Outcome; the tests for bad keys and endpoints thus also require that such errors come out of
// reading the stream. The DeepL and DeepLX tests look for this fixed text in the request body.
Outcome translate(const LocalHttpServer&, Kind kind, TranslationConfig config)
{
    return readAll(*TranslationService::streamTranslation(
        QStringLiteral("Bonjour"), TranslationLanguage::english, kind, config, nullptr));
}

// Reads a stream to its end; the error it ended with, if any.
std::exception_ptr drain(TranslationStream& stream, QStringList& chunks)
{
    // Catches everything, because a NetworkError has to reach the caller too. The chunks go into
    // the caller's list, so those read before a failure survive it.
    try {
        while (const auto chunk = stream.next()) {
            chunks.append(*chunk);
        }
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// The NetworkError code of the error; 0 for none or another error.
int networkErrorCode(std::exception_ptr error)
{
    // Rethrowing a null exception_ptr is undefined, so the case without an error has to leave
    // first.
    if (!error) {
        return 0;
    }
    try {
        std::rethrow_exception(error);
    } catch (const NetworkError& e) {
        return e.code();
    } catch (...) {
        return 0;
    }
}

} // namespace

TEST(TranslationChat, StreamsSplitAcrossReadsInOrderUntilDone)
{
    const QByteArray first = delta("Hel");
    const QByteArray second = delta("lo");
    LocalHttpServer server([&](const LocalHttpServer::Request&) {
        // The cuts fall inside the events: 20 bytes into the first one, then 9 bytes into the
        // second, in a piece that also holds the rest of the first. The reader has to join the
        // pieces before it parses a line. The end mark has no space after its colon and must still
        // count, so the delta behind it may not be delivered.
        return events(
            { first.left(20), first.mid(20) + second.left(9), second.mid(9), "data:[DONE]\n", delta("never") });
    });
    const Outcome outcome = translate(server, Kind::openai, configAt(server));
    EXPECT_EQ(outcome.chunks, (QStringList { "Hel", "lo" }));
    EXPECT_FALSE(outcome.error);
}

TEST(TranslationChat, EventShapes)
{
    struct Row {
        const char* name;
        Kind kind;
        QList<QByteArray> chunks;
        QStringList expected;
        std::optional<ErrorCase> error;
    };
    // Blank chunks are delivered as they come, and the failure shows only at the end, since the
    // whole stream has to be read to know that no visible text came. The Claude row has no [DONE]
    // and still ends cleanly. The non-streamed answer is spread over several lines, none of which
    // is a complete JSON document, so it can only be parsed as a whole.
    const Row rows[] = {
        { "only whitespace", Kind::openai, { delta(" "), delta("\n"), "data: [DONE]\n" }, { " ", "\n" },
            ErrorCase::badResponse },
        { "done with spaces", Kind::deepseek, { delta("a"), "data:   [DONE]  \n", delta("b") }, { "a" }, std::nullopt },
        { "empty choices and errors skipped", Kind::custom,
            { "data: {\"choices\":[]}\n", "data: {\"error\":{\"message\":\"x\"}}\n", delta("ok") }, { "ok" },
            std::nullopt },
        { "claude events", Kind::claude,
            { "event: message_start\ndata: {\"type\":\"message_start\"}\n\n",
                "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"delta\":{\"text\":\"Hi\"}}\n\n",
                "data: {\"type\":\"ping\"}\n" },
            { "Hi" }, std::nullopt },
        { "claude without events", Kind::claude, { "{\"content\":[{\"text\":\"Hi\"}]}" }, {}, ErrorCase::badResponse },
        { "non-streamed answer", Kind::openai,
            { "{\n  \"choices\": [\n    {\"message\": {\"content\": \"Whole\"}}\n  ]\n}\n" }, { "Whole" },
            std::nullopt },
        { "empty non-streamed answer", Kind::openai, { "{\"choices\":[{\"message\":{\"content\":\"\"}}]}" }, {},
            ErrorCase::badResponse },
    };
    for (const auto& row : rows) {
        // Each row gets its own server, which answers with the chunks of that row alone.
        LocalHttpServer server([&](const LocalHttpServer::Request&) { return events(row.chunks); });
        const Outcome outcome = translate(server, row.kind, configAt(server));
        EXPECT_EQ(outcome.chunks, row.expected) << row.name;
        EXPECT_EQ(outcome.error, row.error) << row.name;
    }
}

TEST(TranslationChat, HttpErrorsCarryTheStartOfTheBody)
{
    // The first row shows that line breaks are dropped without a space in their place. In the
    // second, the first line alone is longer than the 600 characters that are kept, so nothing of
    // the next line may appear.
    const QByteArray longLine(5000, 'x');
    const struct {
        QList<QByteArray> chunks;
        QString expected;
    } rows[] = {
        { { "line one\n", "line two\n" }, QStringLiteral("line oneline two") },
        { { longLine + "\n", "second\n" }, QString(600, QLatin1Char('x')) },
    };
    for (const auto& row : rows) {
        // The reply still calls itself an event stream; the status has to decide that it is an
        // error and not a translation.
        LocalHttpServer server([&](const LocalHttpServer::Request&) { return events(row.chunks, 401); });
        const Outcome outcome = translate(server, Kind::openai, configAt(server));
        EXPECT_EQ(outcome.error, ErrorCase::http);
        EXPECT_EQ(outcome.status, 401);
        EXPECT_EQ(outcome.body, row.expected);
    }
}

TEST(TranslationChat, RefusesBadKeysAndEndpointsWithoutARequest)
{
    // One server serves all cases, so its request list at the end covers every refusal. It would
    // answer with a good delta, so a check that let a case through would also show as a missing
    // error.
    LocalHttpServer server([](const LocalHttpServer::Request&) { return events({ delta("x") }); });
    EXPECT_EQ(translate(server, Kind::openai, configAt(server, "   ")).error, ErrorCase::missingAPIKey);
    // Trimming cannot remove a line break in the middle of a key, and a header value cannot hold
    // one, so such a key counts as missing.
    EXPECT_EQ(translate(server, Kind::openai, configAt(server, "sk\n-1")).error, ErrorCase::missingAPIKey);
    // This endpoint has no scheme and is refused, not completed.
    EXPECT_EQ(translate(server, Kind::custom, { QStringLiteral("k"), {}, QStringLiteral("api.example.com/v1") }).error,
        ErrorCase::badEndpoint);
    // A key never travels over plain http to another computer.
    EXPECT_EQ(
        translate(server, Kind::custom, { QStringLiteral("k"), {}, QStringLiteral("http://example.com/v1") }).error,
        ErrorCase::badEndpoint);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(TranslationChat, BuildsEachKindsRequest)
{
    // The key has blanks around it; the header checks below expect it trimmed.
    const TranslationConfig config { QStringLiteral(" sk-1 "), {}, QStringLiteral("https://chat.example.com/v1") };
    const auto body = [](const HttpRequest& request) { return QJsonDocument::fromJson(request.body).object(); };
    // Compares names exactly, including upper and lower case. A header that is not there gives an
    // empty value, which fails the comparison at the call.
    const auto header = [](const HttpRequest& request, const QByteArray& name) {
        for (const auto& [n, v] : request.headers) {
            if (n == name) {
                return v;
            }
        }
        return QByteArray();
    };
    const HttpRequest custom = TranslationService::buildRequest("t", "s", Kind::custom, config);
    EXPECT_EQ(header(custom, "Authorization"), QByteArray("Bearer sk-1"));
    // A missing member would not equal an empty string, so this also checks that the model is sent
    // even when none is set.
    EXPECT_EQ(body(custom)["model"], QJsonValue(QString()));
    EXPECT_EQ(body(custom)["stream"], QJsonValue(true));
    EXPECT_FALSE(body(custom).contains("temperature"));
    EXPECT_EQ(body(custom)["messages"][0]["role"].toString(), QStringLiteral("system"));
    EXPECT_EQ(body(custom)["messages"][1]["content"].toString(), "t");

    const HttpRequest deepseek = TranslationService::buildRequest("t", "s", Kind::deepseek, config);
    // The exact comparison holds because Qt writes a double to JSON with enough digits to read the
    // same value back.
    EXPECT_EQ(body(deepseek)["temperature"].toDouble(), 0.3);
    EXPECT_EQ(body(deepseek)[QStringLiteral("thinking")][QStringLiteral("type")].toString(), "disabled");
    EXPECT_EQ(body(deepseek)["model"].toString(), "deepseek-v4-flash");

    const HttpRequest claude = TranslationService::buildRequest("t", "s", Kind::claude, config);
    EXPECT_EQ(header(claude, "x-api-key"), QByteArray("sk-1"));
    EXPECT_EQ(header(claude, "anthropic-version"), QByteArray("2023-06-01"));
    EXPECT_EQ(body(claude)["max_tokens"].toInt(), 4096);
    // Claude takes the system prompt as a field of its own, so only the user's message is left in
    // the array. The chat format above puts the system prompt first in messages and the text
    // second.
    EXPECT_EQ(body(claude)["system"].toString(), "s");
    EXPECT_EQ(body(claude)["messages"].toArray().size(), 1);
}

TEST(TranslationChat, DroppingTheReaderClosesTheConnection)
{
    LocalHttpServer server([](const LocalHttpServer::Request&) {
        // The final true holds the connection open after the single chunk, so the close awaited
        // below has to come from the client.
        return LocalHttpServer::Reply { 200, { { "Content-Type", "text/event-stream" } }, { delta("first") }, true };
    });
    auto stream = TranslationService::streamTranslation(
        QStringLiteral("x"), TranslationLanguage::english, Kind::openai, configAt(server), nullptr);
    EXPECT_EQ(stream->next(), QStringLiteral("first"));
    // The stream is destroyed with no end read, as happens when a user abandons a translation.
    stream.reset();
    EXPECT_TRUE(server.waitForClosedConnection());
}

TEST(TranslationChat, AStreamLastsWhileItsChunksKeepComing)
{
    // Eight chunks half a second apart outlast a 1.5 s idle time-out more
    // than twice over; silence after the first chunk ends a stream.
    QList<QByteArray> chunks;
    QStringList expected;
    for (int i = 0; i < 8; ++i) {
        chunks.append(delta(QByteArray::number(i).constData()));
        expected.append(QString::number(i));
    }
    LocalHttpServer server([&](const LocalHttpServer::Request& request) {
        if (request.path.endsWith("/silent")) {
            // Sends no end mark and stays open, so only the idle time-out can finish this read.
            return LocalHttpServer::Reply { 200, {}, { delta("first") }, true };
        }
        LocalHttpServer::Reply reply = events(chunks + QList<QByteArray> { "data: [DONE]\n" });
        // The gap has to stay well below the 1500 ms limit of the steady case, or a slow machine
        // could trip the time-out between two chunks.
        reply.chunkIntervalMs = 500;
        return reply;
    });
    // Goes through streamChat because that call takes the idle time-out as an argument. The path
    // selects the branch in the server's handler.
    const auto stream = [&](const char* path, int idleTimeoutMs) {
        TranslationConfig config = configAt(server);
        config.endpoint = server.url(QLatin1String(path)).toString();
        return TranslationService::streamChat(
            QStringLiteral("x"), QStringLiteral("s"), Kind::openai, config, idleTimeoutMs);
    };
    QStringList received;
    EXPECT_FALSE(drain(*stream("/steady", 1500), received));
    EXPECT_EQ(received, expected);

    // drain appends, so the chunks of the steady case have to go first.
    received.clear();
    const std::exception_ptr silent = drain(*stream("/silent", 500), received);
    EXPECT_EQ(received, QStringList { "first" });
    // A time-out arrives as a NetworkError, and the chunk read before the silence is still
    // delivered.
    EXPECT_EQ(networkErrorCode(silent), NetworkError::timedOut);
    EXPECT_EQ(NetworkErrorText::describe(networkErrorCode(silent)), QStringLiteral("The request timed out."));
}

TEST(TranslationChat, AReplyPastTheCapEndsTheStreamWithAClearError)
{
    struct Case {
        const char* name;
        QByteArray fill;
        // Length of the filler sent after the first delta; -1 stands for one without end.
        qint64 bytes;
    };
    // Many small events test the total size. The single endless line never completes an event, so
    // the cap has to hold for buffered bytes too and not just for delivered text. The finite case
    // is 100LL << 20 = 104857600 bytes.
    const Case cases[] = {
        { "endless events", delta("more"), -1 },
        { "one endless line", "x", -1 },
        { "100 MB announced", delta("more"), 100LL << 20 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalHttpServer server([&](const LocalHttpServer::Request&) {
            LocalHttpServer::Reply reply = events({ delta("first") });
            reply.fill = c.fill;
            reply.fillBytes = c.bytes;
            return reply;
        });
        auto stream = TranslationService::streamTranslation(
            QStringLiteral("x"), TranslationLanguage::english, Kind::openai, configAt(server), nullptr);
        // Only the length is summed up, so the test does not hoard the text it receives.
        qint64 characters = 0;
        std::exception_ptr error;
        try {
            while (const auto chunk = stream->next()) {
                characters += chunk->size();
            }
        } catch (...) {
            error = std::current_exception();
        }
        EXPECT_EQ(networkErrorCode(error), NetworkError::responseTooLarge);
        EXPECT_EQ(NetworkErrorText::describe(networkErrorCode(error)),
            QStringLiteral("The server's answer was larger than allowed."));
        // The text is plain ASCII wrapped in JSON, so the characters delivered can't outnumber the
        // bytes read, and the byte cap bounds them as well.
        EXPECT_LE(characters, TranslationRequests::maxReplyBytes);
        // Checked for the endless fills, where the server has no end of its own to reach and the
        // client has to hang up.
        if (c.bytes < 0) {
            EXPECT_TRUE(server.waitForClosedConnection());
        }
    }
}

TEST(TranslationChat, DictionaryLookups)
{
    // The answer is wrapped in a code fence and split in the middle of the JSON, so the lookup has
    // to join the deltas and strip the fence before it parses.
    LocalHttpServer server([](const LocalHttpServer::Request&) {
        return events({ delta("```json\n{\"word\":\"run\","), delta("\"definition\":\"跑\"}\n```") });
    });
    const DictionaryEntry entry = TranslationService::lookUpDictionaryEntry(
        QStringLiteral("run"), TranslationLanguage::chinese, Kind::openai, configAt(server));
    EXPECT_EQ(entry.word, QStringLiteral("run"));
    EXPECT_EQ(entry.definition, QStringLiteral("跑"));
    const QJsonObject sent = QJsonDocument::fromJson(server.requests().first().body).object();
    EXPECT_EQ(sent["messages"][1]["content"].toString(), "Word: run");
    EXPECT_EQ(sent["messages"][0]["content"].toString(),
        TranslationService::dictionarySystemPrompt(TranslationLanguage::chinese));

    try {
        TranslationService::lookUpDictionaryEntry(
            QStringLiteral("run"), TranslationLanguage::chinese, Kind::deepl, configAt(server));
        FAIL() << "DeepL cannot serve dictionary lookups";
    } catch (const TranslationServiceError& error) {
        EXPECT_EQ(error.errorCase(), ErrorCase::badResponse);
    }
    // Still just the request of the first lookup: DeepL was refused before anything was sent.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(SystemTranslation, IsUnavailable)
{
    // Null is the normal answer here, so callers have to check the pointer. The apple row of the
    // provider test below expects the matching error.
    EXPECT_EQ(AppleTranslationSessionProviderFactory::makeProvider(), nullptr);
}

// The provider test of the settings: nothing when the provider answered
// with visible text, else the reason, as the service's own error.
TEST(ProviderTest, PassesOnlyAVisibleAnswer)
{
    // The handler reads these two when a request comes in, so the loop sets them before each call.
    // All rows share one server, because the table itself needs its address.
    QList<QByteArray> reply;
    int status = 200;
    LocalHttpServer server([&](const LocalHttpServer::Request&) { return events(reply, status); });
    // The first row mixes a blank chunk with real text: one visible chunk is enough to pass. The
    // row with blanks only gets status 200 and must fail all the same.
    const struct {
        const char* name;
        Kind kind;
        TranslationConfig config;
        QList<QByteArray> reply;
        int status;
        // Nothing: the test passes.
        std::optional<ErrorCase> error;
        // Stays 0 where the failure is not an HTTP error status.
        int errorStatus;
        // False where the check has to fail before it uses the network.
        bool sendsRequest;
    } rows[] = {
        { "an answer", Kind::openai, configAt(server), { delta(" "), delta("\u4f60\u597d"), "data: [DONE]\n\n" }, 200,
            std::nullopt, 0, true },
        { "blanks only", Kind::openai, configAt(server), { delta(" "), delta("\n"), "data: [DONE]\n\n" }, 200,
            ErrorCase::badResponse, 0, true },
        { "an empty translation", Kind::deepl, { QStringLiteral("key:fx"), {}, configAt(server).endpoint },
            { R"({"translations":[{"text":""}]})" }, 200, ErrorCase::badResponse, 0, true },
        { "a refused key", Kind::claude, configAt(server), { "invalid key" }, 401, ErrorCase::http, 401, true },
        { "no key", Kind::deepseek, configAt(server, " "), {}, 200, ErrorCase::missingAPIKey, 0, false },
        { "no system translation", Kind::apple, {}, {}, 200, ErrorCase::appleTranslationUnavailable, 0, false },
    };
    for (const auto& row : rows) {
        reply = row.reply;
        status = row.status;
        // The request list grows over the rows, so only the difference belongs to this one.
        const qsizetype before = server.requests().size();
        const std::exception_ptr outcome = TranslationService::verify(row.kind, row.config);
        EXPECT_EQ(server.requests().size() - before, row.sendsRequest ? 1 : 0) << row.name;
        if (!row.error) {
            EXPECT_FALSE(outcome) << row.name;
            continue;
        }
        // Has to be an ASSERT: going on would rethrow a null pointer below.
        ASSERT_TRUE(outcome) << row.name << ": passed, but it should have failed";
        try {
            std::rethrow_exception(outcome);
        } catch (const TranslationServiceError& error) {
            EXPECT_EQ(error.errorCase(), *row.error) << row.name;
            EXPECT_EQ(error.statusCode(), row.errorStatus) << row.name;
        } catch (...) {
            ADD_FAILURE() << row.name << ": not a translation error";
        }
    }
}

TEST(DeepL, ChoosesTheTierByKey)
{
    // With an empty endpoint the key chooses the host: the ending :fx, in upper or lower case and
    // after trimming, means the free one, and another key the paid one. A DeepL address for the
    // wrong tier is corrected, so api.deepl.com with abc:fx becomes api-free.deepl.com. The
    // address with a longer path and the one on another host are kept, apart from blanks around
    // them.
    const struct {
        const char* endpoint;
        const char* key;
        const char* expected;
    } rows[] = {
        { "", " abc:FX \n", "https://api-free.deepl.com/v2/translate" },
        { "", "abc", "https://api.deepl.com/v2/translate" },
        { "https://api-free.deepl.com", "abc", "https://api.deepl.com/v2/translate" },
        { "https://api.deepl.com/", "abc:fx", "https://api-free.deepl.com/v2/translate" },
        { "https://api.deepl.com/v2/translate/extra", "abc", "https://api.deepl.com/v2/translate/extra" },
        { " https://proxy.example.com ", "abc:fx", "https://proxy.example.com" },
    };
    for (const auto& row : rows) {
        EXPECT_EQ(
            DeepLTranslationProvider::resolvedEndpoint(
                { QString::fromLatin1(row.key), {}, QString::fromLatin1(row.endpoint) }, QString::fromLatin1(row.key)),
            QString::fromLatin1(row.expected))
            << row.endpoint << " " << row.key;
    }
}

TEST(DeepL, TranslatesThroughTheService)
{
    const QByteArray longError(2000, 'e');
    // Only the first translation may come out, as the request carries a single text.
    QByteArray reply = R"({"translations":[{"text":"Hello"},{"text":"ignored"}]})";
    int status = 200;
    LocalHttpServer server([&](const LocalHttpServer::Request&) { return LocalHttpServer::json(reply, status); });
    const TranslationConfig config { QStringLiteral("key:fx"), {},
        server.url(QStringLiteral("/v2/translate")).toString() };
    Outcome outcome = translate(server, Kind::deepl, config);
    EXPECT_EQ(outcome.chunks, QStringList { "Hello" });
    const auto request = server.requests().first();
    EXPECT_EQ(request.headers.value("authorization"), QByteArray("DeepL-Auth-Key key:fx"));
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    EXPECT_EQ(body["text"].toArray(), QJsonArray { "Bonjour" });
    EXPECT_EQ(body["target_lang"].toString(), "EN");
    EXPECT_EQ(body["preserve_formatting"], QJsonValue(true));

    reply = R"({"translations":[]})";
    EXPECT_EQ(translate(server, Kind::deepl, config).error, ErrorCase::badResponse);
    // From here on each reply comes with status 456, and its body is cut to 600 characters as for
    // the chat providers.
    reply = longError;
    status = 456;
    outcome = translate(server, Kind::deepl, config);
    EXPECT_EQ(outcome.status, 456);
    EXPECT_EQ(outcome.body, QString(600, QLatin1Char('e')));
    // These bytes are not valid UTF-8; the error then carries an empty body instead of garbled
    // text.
    reply = "\xff\xfe bad";
    EXPECT_EQ(translate(server, Kind::deepl, config).body, QString());
    // The empty endpoint is no error for DeepL, which falls back to its own address, so the blank
    // key is what gets reported.
    EXPECT_EQ(translate(server, Kind::deepl, { QStringLiteral(" "), {}, {} }).error, ErrorCase::missingAPIKey);
}

TEST(DeepLX, PutsTheKeyIntoOnePathSegment)
{
    QByteArray reply = R"({"code":200,"data":"Hallo"})";
    LocalHttpServer server([&](const LocalHttpServer::Request&) { return LocalHttpServer::json(reply); });
    const QString base = server.url({}).toString();
    Outcome outcome = translate(
        server, Kind::deeplx, { QStringLiteral("a b/c"), {}, base + QStringLiteral("/{{apiKey}}/translate") });
    EXPECT_EQ(outcome.chunks, QStringList { "Hallo" });
    // The slash in the key becomes %2F and the space %20, so the key cannot add a path segment.
    // Since it is in the path, it must not be sent as a header too.
    EXPECT_EQ(server.requests().last().path, QByteArray("/a%20b%2Fc/translate"));
    EXPECT_FALSE(server.requests().last().headers.contains("authorization"));
    const QJsonObject body = QJsonDocument::fromJson(server.requests().last().body).object();
    EXPECT_EQ(body["text"].toString(), "Bonjour");
    EXPECT_EQ(body["source_lang"].toString(), "auto");

    // Without the placeholder the key goes into a Bearer header, and having no key is allowed, in
    // which case the header is left out.
    translate(server, Kind::deeplx, { QStringLiteral("k"), {}, base + QStringLiteral("/translate") });
    EXPECT_EQ(server.requests().last().headers.value("authorization"), QByteArray("Bearer k"));
    translate(server, Kind::deeplx, { {}, {}, base + QStringLiteral("/translate") });
    EXPECT_FALSE(server.requests().last().headers.contains("authorization"));
    // Counted before the two refusals, to show that neither sends a request. A placeholder makes
    // the key mandatory.
    const qsizetype sent = server.requests().size();
    EXPECT_EQ(translate(server, Kind::deeplx, { {}, {}, base + QStringLiteral("/{{apiKey}}/t") }).error,
        ErrorCase::missingAPIKey);
    EXPECT_EQ(translate(server, Kind::deeplx, { {}, {}, {} }).error, ErrorCase::badEndpoint);
    EXPECT_EQ(server.requests().size(), sent);
    EXPECT_EQ(DeepLXTranslationProvider::targetCode(TranslationLanguage::chinese), QStringLiteral("ZH"));
}

TEST(DeepLX, ReadsItsReplies)
{
    // The status here comes from the code in the JSON, not from HTTP. A numeric code other than
    // 200 is an error, as 429 shows, while the string "429" does not stop the data beside it from
    // being used. When data is an object, text wins over translation.
    const struct {
        const char* reply;
        const char* text;
        std::optional<ErrorCase> error;
        int status;
        const char* body;
    } rows[] = {
        { R"({"code":200,"data":"a"})", "a", std::nullopt, 0, "" },
        { R"({"data":{"translation":"b"}})", "b", std::nullopt, 0, "" },
        { R"({"data":{"text":"c","translation":"no"}})", "c", std::nullopt, 0, "" },
        { R"({"code":"429","data":"d"})", "d", std::nullopt, 0, "" },
        { R"({"code":429,"msg":"slow down"})", "", ErrorCase::http, 429, "slow down" },
        { R"({"code":500})", "", ErrorCase::http, 500, "" },
        { R"({"data":5})", "", ErrorCase::badResponse, 0, "" },
        { "[]", "", ErrorCase::badResponse, 0, "" },
    };
    for (const auto& row : rows) {
        try {
            // If parsing returns where an error was due, the check after this one fails the row.
            EXPECT_EQ(DeepLXTranslationProvider::parseResponse(row.reply), QString::fromLatin1(row.text)) << row.reply;
            EXPECT_FALSE(row.error) << row.reply;
        } catch (const TranslationServiceError& error) {
            // An unexpected error is compared with an empty optional here and so fails too.
            EXPECT_EQ(error.errorCase(), row.error) << row.reply;
            EXPECT_EQ(error.statusCode(), row.status) << row.reply;
            EXPECT_EQ(error.body(), QString::fromLatin1(row.body)) << row.reply;
        }
    }
}
