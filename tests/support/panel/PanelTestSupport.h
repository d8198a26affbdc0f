#pragma once

#include "Platform/Fakes/FakePasteboard.h"
#include "Translation/RecognizedText.h"

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

namespace PanelTestSupport {

// A word given in y-up points of an image of the given size.
struct Word {
    QString text;
    QRectF rect;
};

inline QRectF normalized(const QRectF& rect, QSizeF image)
{
    return QRectF(rect.x() / image.width(), rect.y() / image.height(), rect.width() / image.width(),
        rect.height() / image.height());
}

// One line of words, its box the union of theirs.
inline RecognizedTextLine line(const QList<Word>& words, QSizeF image)
{
    RecognizedTextLine result;
    QRectF box;
    QStringList texts;
    for (const Word& word : words) {
        result.tokens.append({ word.text, normalized(word.rect, image) });
        box = box.isNull() ? word.rect : box.united(word.rect);
        texts.append(word.text);
    }
    result.boundingBox = normalized(box, image);
    result.text = texts.join(QLatin1Char(' '));
    return result;
}

// A line without words.
inline RecognizedTextLine bareLine(const QString& text, const QRectF& rect, QSizeF image)
{
    return RecognizedTextLine { text, normalized(rect, image), {} };
}

// Installs an in-memory clipboard for the lifetime of the object.
class ScopedPasteboard {
public:
    ScopedPasteboard();
    ~ScopedPasteboard();
    FakePasteboard& pasteboard() { return *pasteboard_; }
    QString text() const;

private:
    FakePasteboard* pasteboard_;
};

} // namespace PanelTestSupport
