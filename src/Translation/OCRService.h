#pragma once

#include "Platform/CancellationToken.h"
#include "Platform/TextRecognizer.h"
#include "Translation/OCRProviderConfig.h"
#include "Translation/RecognizedText.h"

#include <QImage>
#include <QStringList>

#include <optional>

// The front door of text recognition: the local engine for apple, the
// configured network service for every other kind.
class OCRService {
public:
    // The system's live-text analysis; this platform has none.
    struct ImageAnalysis {
        QString transcript;
    };

    static constexpr double recognitionLimitSeconds = 65;
    static constexpr double analysisLimitSeconds = 3;

    OCRService() = delete;

    // Blocks the calling thread (never the UI thread) while the work runs
    // elsewhere. Throws OCRProviderError, or CancellationError when the caller
    // is cancelled (at once; the work is then asked to stop).
    static OCRResult recognizeResult(const QImage& image, OCRProviderKind kind, const OCRProviderConfig& config,
        const CancellationToken& caller = CancellationToken());

    // With the provider selected in the settings and its configuration, both
    // read now: the keyring is asked only for what a network service sends.
    static OCRResult recognizeWithSelectedProvider(
        const QImage& image, const CancellationToken& caller = CancellationToken());

    // Nothing: no live-text analysis exists on this platform.
    static std::optional<ImageAnalysis> analyzeText(const QImage& image);

    static const QStringList& preferredRecognitionLanguages();
    static QList<RecognizedTextLine> readingOrderLines(const QList<RecognizedTextLine>& lines, bool joinsCJK);
    static bool isCJKLike(QStringView character);

    // The tokens of a line: every CJK-like character alone, every other run
    // between blanks and CJK characters as one; a token's box is the union of
    // its units' boxes. Tokens without a box are dropped.
    static QList<RecognizedTextToken> tokens(const TextRecognizer::Line& line, qsizetype begin, qsizetype end);

private:
    static QList<RecognizedTextLine> assembleLines(const QList<TextRecognizer::Line>& observations);
    static OCRResult recognizeLocally(const QImage& image, const CancellationToken& token);
};
