/*
 * Builds chat requests in the OpenAI or Claude form and turns the streamed answer into pieces of
 * text. The stream's body builds the request, then runChat cuts the incoming bytes into lines and
 * hands each to an EventReader, which parses the payload for the provider and yields the text. An
 * error status diverts the lines into an error message instead. Cancellation, an error status and
 * an answer without visible text all end in an exception.
 */
#include "Translation/TranslationService.h"

#include "Platform/CancellationError.h"
#include "Translation/JsonValues.h"
#include "Translation/TextMeasures.h"
#include "Translation/TranslationRequests.h"
#include "Translation/TranslationServiceError.h"
#include "Utilities/SecretText.h"

#include <QJsonDocument>

namespace {

// The reading state of one event stream.
struct EventReader {
    // For Claude sawDataLine starts out true, which switches off both the collecting of rawBody
    // and the fallback to a single JSON document, as that fallback reads the OpenAI form.
    EventReader(TranslationProviderKind readerKind, const TranslationStream::Yield& readerYield)
        : kind(readerKind)
        , yield(readerYield)
        , sawDataLine(readerKind == TranslationProviderKind::claude)
    {
    }

    TranslationProviderKind kind;
    // Held by reference, so the reader must not outlive the callback it was given.
    const TranslationStream::Yield& yield;
    bool sawDataLine;
    bool sawContent = false;
    bool done = false;
    QByteArray rawBody;

    void deliver(const QString& text)
    {
        // Blank text is still passed on, but does not count as content; a stream of blanks alone
        // therefore ends as a bad response.
        if (!sawContent && !text.trimmed().isEmpty()) {
            sawContent = true;
        }
        yield(text);
    }

    void read(const QByteArray& line)
    {
        if (!line.startsWith("data:")) {
            // Until a data line shows that this is an event stream, other lines may belong to a
            // plain JSON body and are kept for the fallback.
            if (!sawDataLine) {
                rawBody += line + '\n';
            }
            return;
        }
        rawBody.clear();
        QByteArray payload = line.mid(5);
        while (!payload.isEmpty() && (payload.front() == ' ' || payload.front() == '\t')) {
            payload.remove(0, 1);
        }
        while (!payload.isEmpty() && (payload.back() == ' ' || payload.back() == '\t')) {
            payload.chop(1);
        }
        // This marker is not JSON, so it has to be caught before the parsers. Setting done also
        // stops the reading and rules out the fallback.
        if (payload == "[DONE]") {
            done = true;
            return;
        }
        sawDataLine = true;
        if (payload.isEmpty()) {
            return;
        }
        const auto text = kind == TranslationProviderKind::claude ? TranslationService::parseClaudeDelta(payload)
                                                                  : TranslationService::parseOpenAIContent(payload);
        if (text) {
            deliver(*text);
        }
    }
};

// Takes the bytes before end out of pending along with the line feed at end, and drops a carriage
// return left by CRLF. For a last line without a line feed, end is the size of pending, and
// remove() simply stops at the end of the data.
QByteArray takeLine(QByteArray& pending, qsizetype end)
{
    QByteArray line = pending.left(end);
    pending.remove(0, end + 1);
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    return line;
}

void runChat(const HttpRequest& request, TranslationProviderKind kind, const TranslationStream::Yield& yield,
    const CancellationToken& token)
{
    HttpSession session;
    int status = 0;
    QByteArray pending;
    QString errorText;
    EventReader events(kind, yield);
    // The initial status 0 counts as an error too, until the session reports a code.
    const auto isError = [&] { return status < 200 || status > 299; };
    // Returns false once no further line is wanted.
    const auto consume = [&](const QByteArray& line) {
        if (isError()) {
            errorText += QString::fromUtf8(line);
            // Reading goes on until the text exceeds the limit; the final cut is made when the
            // error is thrown.
            return TextMeasures::characterCount(errorText) <= TranslationRequests::errorTextLimit;
        }
        if (token.isCancelled()) {
            return false;
        }
        events.read(line);
        return !events.done;
    };
    bool wantsMore = true;
    session.stream(
        request, token, [&](int code) { status = code; },
        [&](const QByteArray& data) {
            // A block of data may end within a line or even within a UTF-8 character. The rest
            // waits in pending, so decoding and parsing see whole lines.
            pending += data;
            qsizetype end = 0;
            while (wantsMore && (end = pending.indexOf('\n')) >= 0) {
                wantsMore = consume(takeLine(pending, end));
            }
            return wantsMore;
        });
    // The body may end without a line feed, which leaves its last line in pending.
    if (wantsMore && !pending.isEmpty()) {
        wantsMore = consume(takeLine(pending, pending.size()));
    }
    // Cancellation is checked before the status, so that a request cancelled before any status
    // arrived is reported as cancelled and not as an HTTP error with status 0.
    CancellationError::checkCancellation(token);
    if (isError()) {
        // Credentials are blanked before the text is shortened: a cut through the middle of one
        // would leave a fragment that no longer matches it.
        throw TranslationServiceError::http(status,
            TextMeasures::leadingCharacters(SecretText::blanked(errorText, SecretText::credentialsIn(request.headers)),
                TranslationRequests::errorTextLimit));
    }
    if (!events.done && !events.sawDataLine) {
        // A service that ignored "stream" answered with one JSON document.
        if (const auto text = TranslationService::parseOpenAIContent(events.rawBody)) {
            events.deliver(*text);
        }
    }
    if (!events.sawContent) {
        throw TranslationServiceError::badResponse();
    }
}

} // namespace

// Throws missingAPIKey when the key is blank. Claude takes the system prompt as a field of its own
// and the key in x-api-key; the other kinds get the prompt as the first message and the key as a
// bearer token.
HttpRequest TranslationService::buildRequest(
    const QString& text, const QString& system, TranslationProviderKind kind, const TranslationConfig& config)
{
    const QString apiKey = config.apiKey.trimmed();
    if (apiKey.isEmpty()) {
        throw TranslationServiceError::missingAPIKey();
    }
    HttpRequest request = TranslationRequests::jsonPost(config.resolvedEndpoint(kind), true);
    const QByteArray key = TranslationRequests::headerValue(apiKey);
    const QString model = config.resolvedModel(kind);
    const auto message = [](const char* role, const QString& content) {
        return QJsonObject { { QStringLiteral("role"), QLatin1String(role) }, { QStringLiteral("content"), content } };
    };
    QJsonObject body { { QStringLiteral("model"), model }, { QStringLiteral("stream"), true } };
    if (kind == TranslationProviderKind::claude) {
        request.setHeader("x-api-key", key);
        request.setHeader("anthropic-version", "2023-06-01");
        // The Messages API requires max_tokens, and answers longer than this are cut off.
        body.insert(QStringLiteral("max_tokens"), 4096);
        body.insert(QStringLiteral("temperature"), 0.3);
        body.insert(QStringLiteral("system"), system);
        body.insert(QStringLiteral("messages"), QJsonArray { message("user", text) });
    } else {
        request.setHeader("Authorization", "Bearer " + key);
        body.insert(QStringLiteral("messages"), QJsonArray { message("system", system), message("user", text) });
        if (kind == TranslationProviderKind::deepseek) {
            body.insert(QStringLiteral("temperature"), 0.3);
            body.insert(
                QStringLiteral("thinking"), QJsonObject { { QStringLiteral("type"), QStringLiteral("disabled") } });
        }
    }
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return request;
}

// Stream chunks carry the text in "delta" and a complete answer carries it in "message", so one
// parser serves both. {"choices":[{"delta":{"content":"Hi"}}]} gives Hi; a chunk with only a role,
// or with empty content, gives nullopt.
std::optional<QString> TranslationService::parseOpenAIContent(const QByteArray& data)
{
    const auto root = JsonValues::parseObject(data);
    const auto choices = root ? JsonValues::objectArray(*root, QStringLiteral("choices")) : std::nullopt;
    if (!choices || choices->isEmpty()) {
        return std::nullopt;
    }
    const QJsonObject first = choices->first().toObject();
    auto holder = JsonValues::object(first, QStringLiteral("delta"));
    if (!holder) {
        holder = JsonValues::object(first, QStringLiteral("message"));
    }
    const auto content = holder ? JsonValues::string(*holder, QStringLiteral("content")) : std::nullopt;
    return content && !content->isEmpty() ? content : std::nullopt;
}

std::optional<QString> TranslationService::parseClaudeDelta(const QByteArray& data)
{
    const auto root = JsonValues::parseObject(data);
    // A missing type compares as unequal, so it is skipped just like events of other types, such
    // as message_start.
    if (!root || JsonValues::string(*root, QStringLiteral("type")) != QStringLiteral("content_block_delta")) {
        return std::nullopt;
    }
    const auto delta = JsonValues::object(*root, QStringLiteral("delta"));
    const auto text = delta ? JsonValues::string(*delta, QStringLiteral("text")) : std::nullopt;
    return text && !text->isEmpty() ? text : std::nullopt;
}

std::unique_ptr<TranslationStream> TranslationService::streamChat(const QString& text, const QString& system,
    TranslationProviderKind kind, const TranslationConfig& config, int idleTimeoutMs)
{
    // The arguments are captured by value, so the stream does not depend on the caller's objects.
    // As buildRequest runs inside the body, a missing key surfaces through the stream and not as
    // an exception from streamChat.
    return std::make_unique<TranslationStream>(
        [text, system, kind, config, idleTimeoutMs](
            const TranslationStream::Yield& yield, const CancellationToken& token) {
            HttpRequest request = buildRequest(text, system, kind, config);
            request.idleTimeoutMs = idleTimeoutMs;
            runChat(request, kind, yield, token);
        });
}
