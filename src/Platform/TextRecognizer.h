#pragma once

#include "Platform/CancellationToken.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <memory>
#include <stdexcept>

// Recognises the text lines of an image on this computer. Boxes are
// normalised to the image with the origin at the bottom left, y up.
class TextRecognizer {
public:
    struct Line {
        QString text;
        QRectF boundingBox;
        // One box per UTF-16 unit of text, the box of the symbol the unit belongs
        // to; a null box where the unit is a separator the engine inserted.
        QList<QRectF> unitBoxes;
    };

    // The engine could not run (missing language data, a failure of its own).
    class Failure : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    virtual ~TextRecognizer() = default;

    // Lines in the engine's order. One recognition runs at a time; a cancelled
    // token stops the engine and throws CancellationError.
    virtual QList<Line> recognize(const QImage& image, const CancellationToken& token) = 0;

    // The process-wide recognizer (the engine stays loaded once it has been
    // used): Tesseract, until another is installed. A caller
    // keeps it alive while it runs, even if it is replaced meanwhile.
    static std::shared_ptr<TextRecognizer> shared();
    // Replaces the process-wide recognizer (tests).
    static void setShared(std::unique_ptr<TextRecognizer> recognizer);
};
