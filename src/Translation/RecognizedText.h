#pragma once

#include "Utilities/OCRProviderKind.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

// Recognised text. Every box is normalised to 0...1 of the image's width and
// height, with the origin at the image's bottom-left corner and y growing up.

struct RecognizedTextToken {
    QString text;
    QRectF boundingBox;

    bool operator==(const RecognizedTextToken& other) const
    {
        return text == other.text && boundingBox == other.boundingBox;
    }
};

struct RecognizedTextLine {
    QString text;
    QRectF boundingBox;
    // Left to right; empty when the producer has no word boxes.
    QList<RecognizedTextToken> tokens;

    bool operator==(const RecognizedTextLine& other) const
    {
        return text == other.text && boundingBox == other.boundingBox && tokens == other.tokens;
    }
};

struct OCRResult {
    QString text;
    QList<RecognizedTextLine> lines;
    OCRProviderKind provider = OCRProviderKind::apple;

    // Without a text, the lines' texts joined with line feeds; trimmed either way.
    OCRResult(const std::optional<QString>& text, QList<RecognizedTextLine> lines, OCRProviderKind provider);
};
