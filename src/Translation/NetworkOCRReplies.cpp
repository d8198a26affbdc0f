/*
 * Turns a service's parsed JSON reply into an OCRResult, either as lines with boxes or as plain
 * text. Where a body can carry the service's own error, that is looked for before the text, so its
 * code reaches the user. The box readers then pass an item array and a small per-item lambda to
 * geometricResult, which calls the lambda and orders the lines. The OCR.space reader collects its
 * words itself, and the chat model reader has text only. The functions share no state; each
 * depends on its arguments alone.
 */
#include "Translation/NetworkOCRProvider.h"

#include "Translation/JsonValues.h"
#include "Translation/OCRProviderError.h"
#include "Translation/ReadingOrder.h"

namespace {

using JsonValues::objectArray;
using JsonValues::string;

// Turns an absent value into a response error. Where it is called decides the cost: in a reader's
// own body it fails the whole reply, in an item lambda only that item is dropped. It returns by
// value, so a loop may range directly over the result.
template <class T> T required(const std::optional<T>& value)
{
    if (!value) {
        throw OCRProviderError::response();
    }
    return *value;
}

// The result becomes the error detail shown to the user, so only letters, digits and dots survive.
// For example, ".Limit Exceeded!" becomes ".LimitExceeded" and then "LimitExceeded". A missing
// code gives "Error"; one without any permitted character gives an empty string.
QString cleanedTencentCode(const QJsonObject& error)
{
    const QString code = string(error, QStringLiteral("Code")).value_or(QStringLiteral("Error"));
    QString kept;
    for (const QChar c : code) {
        if (c.isLetterOrNumber() || c == QLatin1Char('.')) {
            kept += c;
        }
    }
    // The cut comes before the trimming, so that a dot left at the end by the cut is removed too.
    kept = kept.left(100);
    while (!kept.isEmpty() && kept.front().isPunct()) {
        kept.remove(0, 1);
    }
    while (!kept.isEmpty() && kept.back().isPunct()) {
        kept.chop(1);
    }
    return kept;
}

} // namespace

OCRResult NetworkOCRProvider::readBaidu(const QJsonObject& reply, QSizeF size)
{
    // Tests for presence, not value: an error_code of 0 is refused as well.
    if (const auto code = JsonValues::integer(reply, QStringLiteral("error_code"))) {
        throw OCRProviderError::service(QString::number(*code));
    }
    const QJsonArray items = required(objectArray(reply, QStringLiteral("words_result")));
    return geometricResult(items, OCRProviderKind::baidu, [size](const QJsonObject& item) {
        const QString text = required(string(item, QStringLiteral("words")));
        const QJsonObject location = required(JsonValues::object(item, QStringLiteral("location")));
        const QRectF rect(number(location, QStringLiteral("left")), number(location, QStringLiteral("top")),
            number(location, QStringLiteral("width")), number(location, QStringLiteral("height")));
        return line(text, rect, size, false);
    });
}

OCRResult NetworkOCRProvider::readTencent(const QJsonObject& reply, QSizeF size)
{
    const QJsonObject response = required(JsonValues::object(reply, QStringLiteral("Response")));
    // Checked before the detections, because an error reply without them would otherwise be
    // reported as malformed and lose its code.
    if (const auto error = JsonValues::object(response, QStringLiteral("Error"))) {
        throw OCRProviderError::service(cleanedTencentCode(*error));
    }
    const QJsonArray items = required(objectArray(response, QStringLiteral("TextDetections")));
    return geometricResult(items, OCRProviderKind::tencent, [size](const QJsonObject& item) {
        const QString text = required(string(item, QStringLiteral("DetectedText")));
        const QJsonArray points = required(objectArray(item, QStringLiteral("Polygon")));
        return line(text, polygon(points, QStringLiteral("X"), QStringLiteral("Y"), false), size, false);
    });
}

OCRResult NetworkOCRProvider::readGoogle(const QJsonObject& reply, QSizeF size)
{
    const QJsonArray responses = required(objectArray(reply, QStringLiteral("responses")));
    // Only the first response is read, so an empty array leaves nothing to interpret and is an
    // error, unlike the empty object handled below.
    if (responses.isEmpty()) {
        throw OCRProviderError::response();
    }
    const QJsonObject first = responses.first().toObject();
    if (const auto error = JsonValues::object(first, QStringLiteral("error"))) {
        const auto code = JsonValues::integer(*error, QStringLiteral("code"));
        throw OCRProviderError::service(code ? QString::number(*code) : QStringLiteral("0"));
    }
    const auto annotations = objectArray(first, QStringLiteral("textAnnotations"));
    if (!annotations) {
        // An empty object means the image held no text, which is a valid empty result. An object
        // with other content but no annotations is malformed.
        if (first.isEmpty()) {
            return OCRResult(std::nullopt, {}, OCRProviderKind::google);
        }
        throw OCRProviderError::response();
    }
    // A lone annotation is the full text without word boxes, so it is returned as plain text. If
    // it has no description, the code below removes it and goes on with no words.
    if (annotations->size() == 1) {
        if (const auto description = string(annotations->first().toObject(), QStringLiteral("description"))) {
            return OCRResult(*description, {}, OCRProviderKind::google);
        }
    }
    // The first annotation repeats the text of the whole image. With "Hi Bob", "Hi", "Bob" only
    // the last two may remain, or every word would appear twice.
    QJsonArray words = *annotations;
    if (!words.isEmpty()) {
        words.removeFirst();
    }
    return geometricResult(words, OCRProviderKind::google, [size](const QJsonObject& item) {
        const QString text = required(string(item, QStringLiteral("description")));
        const QJsonObject poly = required(JsonValues::object(item, QStringLiteral("boundingPoly")));
        const QJsonArray vertices = required(objectArray(poly, QStringLiteral("vertices")));
        // The last polygon argument is true here because this service leaves out coordinates that
        // are zero. The words go in as tokens, not as finished lines.
        return line(text, polygon(vertices, QStringLiteral("x"), QStringLiteral("y"), true), size, true);
    });
}

OCRResult NetworkOCRProvider::readAzure(const QJsonObject& reply, QSizeF size)
{
    const QJsonObject readResult = required(JsonValues::object(reply, QStringLiteral("readResult")));
    const QJsonArray blocks = required(objectArray(readResult, QStringLiteral("blocks")));
    // Lines of all blocks are flattened into one array, so that ordering works across blocks. A
    // block without a lines array fails the whole reply, while a malformed line is only dropped
    // later.
    QJsonArray items;
    for (const QJsonValue& block : blocks) {
        for (const QJsonValue& item : required(objectArray(block.toObject(), QStringLiteral("lines")))) {
            items.append(item);
        }
    }
    return geometricResult(items, OCRProviderKind::azure, [size](const QJsonObject& item) {
        const QString text = required(string(item, QStringLiteral("text")));
        const QJsonArray points = required(objectArray(item, QStringLiteral("boundingPolygon")));
        return line(text, polygon(points, QStringLiteral("x"), QStringLiteral("y"), false), size, false);
    });
}

OCRResult NetworkOCRProvider::readOcrSpace(const QJsonObject& reply, QSizeF size)
{
    // Compares an optional, so a missing flag fails just like true: the reply must state
    // explicitly that processing succeeded.
    if (JsonValues::boolean(reply, QStringLiteral("IsErroredOnProcessing")) != false) {
        throw OCRProviderError::response();
    }
    QStringList parsedTexts;
    QList<RecognizedTextLine> words;
    for (const QJsonValue& value : required(objectArray(reply, QStringLiteral("ParsedResults")))) {
        const QJsonObject result = value.toObject();
        // An absent exit code fails too, and one failed result rejects the whole reply, including
        // results already read.
        if (JsonValues::integer(result, QStringLiteral("FileParseExitCode")) != 1) {
            throw OCRProviderError::response();
        }
        // Collected even when there are boxes, since it is not known until the end whether any
        // word will be usable.
        parsedTexts.append(required(string(result, QStringLiteral("ParsedText"))));
        const auto overlay = JsonValues::object(result, QStringLiteral("TextOverlay"));
        const auto overlayLines = overlay ? objectArray(*overlay, QStringLiteral("Lines")) : std::nullopt;
        if (!overlayLines) {
            continue;
        }
        for (const QJsonValue& overlayLine : *overlayLines) {
            // A malformed line or word loses that part only.
            const auto lineWords = objectArray(overlayLine.toObject(), QStringLiteral("Words"));
            if (!lineWords) {
                continue;
            }
            for (const QJsonValue& word : *lineWords) {
                const QJsonObject w = word.toObject();
                // The try block sits inside the word loop, so a word with a missing field costs
                // only itself.
                try {
                    const QString text = required(string(w, QStringLiteral("WordText")));
                    const QRectF rect(number(w, QStringLiteral("Left")), number(w, QStringLiteral("Top")),
                        number(w, QStringLiteral("Width")), number(w, QStringLiteral("Height")));
                    words.append(line(text, rect, size, true));
                } catch (const OCRProviderError&) {
                }
            }
        }
    }
    const QList<RecognizedTextLine> lines = ReadingOrder::readingOrderLines(words, true);
    // Boxes take precedence. Without a usable one, the parsed texts stand in, joined by line
    // breaks: "A" and "B" give "A\nB".
    if (lines.isEmpty()) {
        return OCRResult(parsedTexts.join(QLatin1Char('\n')), {}, OCRProviderKind::ocrSpace);
    }
    return OCRResult(std::nullopt, lines, OCRProviderKind::ocrSpace);
}

OCRResult NetworkOCRProvider::readVisionModel(const QJsonObject& reply, OCRProviderKind kind)
{
    QJsonObject message;
    if (kind == OCRProviderKind::ollama) {
        // Only an explicit false is refused; a reply without the flag is accepted as complete.
        if (JsonValues::boolean(reply, QStringLiteral("done")) == false) {
            throw OCRProviderError::response();
        }
        message = required(JsonValues::object(reply, QStringLiteral("message")));
    } else {
        const QJsonArray choices = required(objectArray(reply, QStringLiteral("choices")));
        if (choices.isEmpty()) {
            throw OCRProviderError::response();
        }
        const QJsonObject choice = choices.first().toObject();
        const auto finish = string(choice, QStringLiteral("finish_reason"));
        // Either reason means the text was cut short, and a partial transcription must not pass
        // for a full one. A missing finish_reason is accepted.
        if (finish == QStringLiteral("length") || finish == QStringLiteral("content_filter")) {
            throw OCRProviderError::response();
        }
        message = required(JsonValues::object(choice, QStringLiteral("message")));
    }
    // Content is either one string or an array of parts. The string is tried first; anything that
    // is neither fails in the required call below.
    if (const auto content = string(message, QStringLiteral("content"))) {
        return OCRResult(*content, {}, kind);
    }
    const QJsonArray parts = required(objectArray(message, QStringLiteral("content")));
    QStringList texts;
    for (const QJsonValue& part : parts) {
        // Parts without text are skipped. Only when no part has any does the reply count as
        // malformed.
        if (const auto text = string(part.toObject(), QStringLiteral("text"))) {
            texts.append(*text);
        }
    }
    if (texts.isEmpty()) {
        throw OCRProviderError::response();
    }
    return OCRResult(texts.join(QLatin1Char('\n')), {}, kind);
}
