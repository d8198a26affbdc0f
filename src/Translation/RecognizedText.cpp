/*
 * Settles the result's text at construction: a given text wins even when it is empty, and
 * otherwise the stored lines are joined, since givenLines has already been moved from.
 */
#include "Translation/RecognizedText.h"

#include <QStringList>

OCRResult::OCRResult(
    const std::optional<QString>& givenText, QList<RecognizedTextLine> givenLines, OCRProviderKind kind)
    : lines(std::move(givenLines))
    , provider(kind)
{
    if (givenText) {
        text = givenText->trimmed();
        return;
    }
    QStringList texts;
    texts.reserve(lines.size());
    for (const auto& line : lines) {
        texts.append(line.text);
    }
    text = texts.join(QLatin1Char('\n')).trimmed();
}
