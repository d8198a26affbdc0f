/*
 * Runs text recognition on an image, either with the local engine or through a network provider,
 * under one time limit and one cancellation token. Both paths end in an OCRResult or in an
 * exception that is translated before it leaves, so callers see only OCRProviderError and
 * CancellationError. The local path trims each recognized line, splits it into tokens with boxes
 * and puts the lines in reading order. The class holds no state of its own; provider kind and
 * configuration are arguments or are read from the settings for each call.
 */
#include "Translation/OCRService.h"

#include "Platform/AsyncDeadline.h"
#include "Platform/CancellationError.h"
#include "Platform/NetworkError.h"
#include "Utilities/Defaults.h"
#include "Utilities/NetworkErrorText.h"
#include "Translation/NetworkOCRProvider.h"
#include "Translation/OCRConfigStore.h"
#include "Translation/OCRProviderError.h"
#include "Translation/ReadingOrder.h"
#include "Translation/TextMeasures.h"

#include <QTextBoundaryFinder>

namespace {

bool isBlankAt(const QString& text, qsizetype index)
{
    return text.at(index).isSpace();
}

// The end of the grapheme cluster that starts at index.
qsizetype nextCharacter(QTextBoundaryFinder& finder, qsizetype index)
{
    // The caller jumps ahead between calls, so the finder is placed anew each time. Without a
    // further boundary it answers -1; stepping one unit instead keeps the token loop moving.
    finder.setPosition(index);
    const qsizetype next = finder.toNextBoundary();
    return next < 0 ? index + 1 : next;
}

// Must be called from inside a catch block: the bare throw picks up the exception being handled,
// and with none active it would end the program. Cancellation and timeout keep their meaning and
// an image error passes unchanged; everything else becomes a plain response error.
[[noreturn]] void rethrowLocalFailure()
{
    try {
        throw;
    } catch (const CancellationError&) {
        throw CancellationError();
    } catch (const AsyncDeadline::TimedOut&) {
        throw OCRProviderError::timeout();
    } catch (const OCRProviderError& error) {
        if (error.errorCase() == OCRProviderError::Case::image) {
            throw;
        }
        throw OCRProviderError::response();
    } catch (...) {
        throw OCRProviderError::response();
    }
}

// Like rethrowLocalFailure, valid only inside a catch block. It differs in letting every
// OCRProviderError through unchanged, since the provider's own message is worth showing.
[[noreturn]] void rethrowNetworkFailure()
{
    try {
        throw;
    } catch (const CancellationError&) {
        throw CancellationError();
    } catch (const AsyncDeadline::TimedOut&) {
        throw OCRProviderError::timeout();
    } catch (const NetworkError& error) {
        // The network layer reports cancellation and timeout as codes of its own; they are mapped
        // to the same exceptions as those of the deadline, so callers need not know which layer
        // noticed first.
        if (error.code() == NetworkError::cancelled) {
            throw CancellationError();
        }
        if (error.code() == NetworkError::timedOut) {
            throw OCRProviderError::timeout();
        }
        if (error.code() == NetworkError::responseTooLarge) {
            throw OCRProviderError::service(NetworkErrorText::describe(error.code()));
        }
        // Other network failures carry just their numeric code as the message.
        throw OCRProviderError::service(QString::number(error.code()));
    } catch (const OCRProviderError&) {
        throw;
    } catch (...) {
        throw OCRProviderError::response();
    }
}

} // namespace

const QStringList& OCRService::preferredRecognitionLanguages()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList languages { QStringLiteral("zh-Hans"), QStringLiteral("zh-Hant"), QStringLiteral("en-US"),
        QStringLiteral("ja-JP"), QStringLiteral("ko-KR") };
    return languages;
}

QList<RecognizedTextLine> OCRService::readingOrderLines(const QList<RecognizedTextLine>& lines, bool joinsCJK)
{
    return ReadingOrder::readingOrderLines(lines, joinsCJK);
}

bool OCRService::isCJKLike(QStringView character)
{
    return TextMeasures::isCJKLike(character);
}

OCRResult OCRService::recognizeResult(
    const QImage& image, OCRProviderKind kind, const OCRProviderConfig& config, const CancellationToken& caller)
{
    CancellationError::checkCancellation(caller);
    if (kind == OCRProviderKind::apple) {
        try {
            // The image is captured by value because the work runs elsewhere and may still be
            // winding down after a timeout or cancellation has ended this call. The network branch
            // copies its configuration for the same reason.
            return AsyncDeadline::run<OCRResult>(
                recognitionLimitSeconds,
                [image](const CancellationToken& token) { return recognizeLocally(image, token); }, caller);
        } catch (...) {
            rethrowLocalFailure();
        }
    }
    try {
        return AsyncDeadline::run<OCRResult>(
            recognitionLimitSeconds,
            [image, kind, config](
                const CancellationToken& token) { return NetworkOCRProvider::recognize(image, kind, config, token); },
            caller);
    } catch (...) {
        rethrowNetworkFailure();
    }
}

OCRResult OCRService::recognizeWithSelectedProvider(const QImage& image, const CancellationToken& caller)
{
    CancellationError::checkCancellation(caller);
    // The kind is read once and used for both the configuration and the request, so the two cannot
    // disagree if the setting changes in between.
    const OCRProviderKind kind = Defaults::ocrProviderKind();
    return recognizeResult(image, kind, OCRConfigStore::loadForRecognition(kind), caller);
}

std::optional<OCRService::ImageAnalysis> OCRService::analyzeText(const QImage&)
{
    return std::nullopt;
}

OCRResult OCRService::recognizeLocally(const QImage& image, const CancellationToken& token)
{
    CancellationError::checkCancellation(token);
    if (image.isNull()) {
        throw OCRProviderError::image();
    }
    const std::shared_ptr<TextRecognizer> recognizer = TextRecognizer::shared();
    const QList<RecognizedTextLine> lines = assembleLines(recognizer->recognize(image, token));
    // Recognition can take long, so a cancellation that came meanwhile is honoured before a result
    // is built.
    CancellationError::checkCancellation(token);
    if (!lines.isEmpty()) {
        return OCRResult(std::nullopt, lines, OCRProviderKind::apple);
    }
    // The live-text fallback finds nothing here: there is no analysis.
    const std::optional<ImageAnalysis> analysis = analyzeText(image);
    CancellationError::checkCancellation(token);
    return OCRResult(analysis ? analysis->transcript : QString(), {}, OCRProviderKind::apple);
}

QList<RecognizedTextLine> OCRService::assembleLines(const QList<TextRecognizer::Line>& observations)
{
    QList<RecognizedTextLine> lines;
    for (const auto& observation : observations) {
        const QString& text = observation.text;
        // Blanks are skipped by moving indices rather than by cutting the text, because tokens()
        // needs positions that still match the unit boxes of the whole line.
        qsizetype begin = 0;
        qsizetype end = text.size();
        while (begin < end && isBlankAt(text, begin)) {
            ++begin;
        }
        while (end > begin && isBlankAt(text, end - 1)) {
            --end;
        }
        const QString lineText = text.mid(begin, end - begin).trimmed();
        if (lineText.isEmpty()) {
            continue;
        }
        lines.append({ lineText, observation.boundingBox, tokens(observation, begin, end) });
    }
    return ReadingOrder::readingOrderLines(lines, false);
}

// Walks the range by grapheme cluster, so surrogate pairs and combining marks are not split. For
// "Hi 世界" with begin 0 and end 5 it yields "Hi" from units 0 and 1, skips the blank at 2, then
// yields "世" and "界" one by one.
QList<RecognizedTextToken> OCRService::tokens(const TextRecognizer::Line& line, qsizetype begin, qsizetype end)
{
    const QString& text = line.text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    QList<RecognizedTextToken> result;
    qsizetype i = begin;
    while (i < end) {
        if (isBlankAt(text, i)) {
            ++i;
            continue;
        }
        qsizetype j = std::min(nextCharacter(finder, i), end);
        if (!TextMeasures::isCJKLike(QStringView(text).mid(i, j - i))) {
            while (j < end && !isBlankAt(text, j)) {
                const qsizetype after = std::min(nextCharacter(finder, j), end);
                if (TextMeasures::isCJKLike(QStringView(text).mid(j, after - j))) {
                    break;
                }
                j = after;
            }
        }
        QRectF box;
        // Boxes are indexed by UTF-16 unit, as the text is. The list may be shorter than the text
        // and may hold null boxes; neither adds to the union.
        for (qsizetype k = i; k < j && k < line.unitBoxes.size(); ++k) {
            if (!line.unitBoxes[k].isNull()) {
                box = box.isNull() ? line.unitBoxes[k] : box.united(line.unitBoxes[k]);
            }
        }
        const QString tokenText = text.mid(i, j - i).trimmed();
        if (!box.isNull() && !tokenText.isEmpty()) {
            result.append({ tokenText, box });
        }
        i = j;
    }
    return result;
}
